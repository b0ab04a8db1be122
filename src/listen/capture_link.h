#pragma once

#include "listen/sung_note_worker.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// Where the microphone stands, for the menu and the status bar.
enum class TMicrophoneState {
    Closed,         // not asked to listen
    Connecting,     // asked; the sound server is answering
    Listening,      // capture flows into the note tracker
    NoDevice,       // connected, but no source to capture
    NoServer,       // no sound server answers, or it went away
    LibraryMissing, // the pitch library or the server's client library cannot be opened
};

// What a capture backend hands on: its samples to the note worker, from the
// capture callback, and its state to the microphone's front, from its
// control thread. The state is read on any thread; a change wakes StateFd.
class TCaptureLink {
public:
    TCaptureLink(TSungNoteWorker &worker, int stateFd)
        : FWorker(worker)
        , FStateFd(stateFd)
    {
    }

    // Capture callback: COUNT mono samples at 48 kHz, the first captured at
    // FIRSTNS on the steady clock. No allocation, no lock, no logging; a
    // block larger than the worker takes goes in pieces.
    void Samples(const float *samples, std::size_t count, std::int64_t firstNs);

    // Control thread: the state now, and why (shown as the menu's reason).
    // A failure is said on stderr once, until capture flows again.
    void SetState(TMicrophoneState state, const std::string &why = {});

    TMicrophoneState State() const { return FState.load(std::memory_order_acquire); }
    std::string Reason() const;

    static constexpr unsigned Rate = 48000;

private:
    TSungNoteWorker &FWorker;
    int FStateFd;
    std::atomic<TMicrophoneState> FState{TMicrophoneState::Closed};
    mutable std::mutex FMutex; // the reason: written and read off the audio path
    std::string FReason;
    TMicrophoneState FSaid = TMicrophoneState::Closed; // the failure last said
};

// A capture backend: one sound server's client, with a thread of its own,
// connected from construction until it goes. Its destructor closes the
// stream at once and says nothing.
class TCaptureBackend {
public:
    virtual ~TCaptureBackend() = default;
};
