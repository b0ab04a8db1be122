#pragma once

#include "base/file_descriptor.h"
#include "listen/capture_link.h"
#include "listen/sung_note_worker.h"
#include "sound/sound_backend_choice.h"

#include <memory>
#include <string>

class TOwnToneGate;

// The microphone: the default capture device of the sound server the tones
// use (natively on PipeWire, else through the PulseAudio client), each sung
// note a key press. Made when the microphone is first wanted: that opens the
// pitch library. A stream is open only between Open() and Close(); nothing
// captured is kept beyond the note tracker's window. Everything that talks
// to the server runs on a thread of its own, so Open() never waits, and
// Close() only for the stream to be gone. A device or a server that goes
// away is said once on stderr and looked for again, at most once a second,
// until Close(). Used from one thread (the UI's).
class TMicrophone {
public:
    struct TOptions {
        // Automatic: from CANTOREL_SOUND and the servers that answer, as the tones.
        TSoundBackend Backend = TSoundBackend::Automatic;
        // What the game's own tones are held back by; may be null.
        TOwnToneGate *Gate = nullptr;
    };

    TMicrophone();
    explicit TMicrophone(const TOptions &options);
    ~TMicrophone();
    TMicrophone(const TMicrophone &) = delete;
    TMicrophone &operator=(const TMicrophone &) = delete;

    void Open();
    void Close();

    TMicrophoneState State() const { return FLink.State(); }
    // Why the microphone is not heard, for the menu; empty while it is.
    std::string Reason() const { return FLink.Reason(); }
    TSoundBackend Backend() const { return FTaken; }

    // Readable while sung presses wait; PopPress() until false clears it.
    int PressFd() const { return FWorker.WakeFd(); }
    bool PopPress(TSungPress &press) { return FWorker.PopPress(press); }
    // Readable once the state changed; TakeStateChange() clears it.
    int StateFd() const { return FStateFd.Get(); }
    void TakeStateChange();

private:
    TOptions FOptions;
    TFileDescriptor FStateFd;
    TSungNoteWorker FWorker;
    TCaptureLink FLink;
    TSoundBackend FTaken = TSoundBackend::None;
    std::unique_ptr<TCaptureBackend> FBackend; // null while closed
};
