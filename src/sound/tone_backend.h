#pragma once

#include "identity/app_identity.h"
#include "sound/stream_policy.h"
#include "sound/tone_device.h"
#include "sound/tone_event_queue.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>

namespace tone_backend {

inline std::int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Stalls that made the scheduler drop notes: counted on the audio side,
// said once each, in one line, on the control side.
class TStallNotice {
public:
    // Audio side, after a render: the scheduler's count so far. True when
    // there is something to say.
    bool Heard(std::int64_t stalls)
    {
        if (stalls == FSeen)
            return false;
        FPending.fetch_add(stalls - FSeen, std::memory_order_relaxed);
        FSeen = stalls;
        return true;
    }
    // Audio side, with a new scheduler, which counts from 0.
    void Restart() { FSeen = 0; }

    // Control side.
    void Say()
    {
        if (FPending.exchange(0, std::memory_order_relaxed) > 0)
            std::fprintf(stderr, CANTOREL_LOG_PREFIX "the sound server stalled; the notes it missed were skipped to keep "
                                                     "time with the game.\n");
    }

private:
    std::int64_t FSeen = 0;
    std::atomic<std::int64_t> FPending{0};
};

} // namespace tone_backend

// What the device front hands tones to: one sound server's client, with a
// thread of its own (the control side) and the server's audio callback (the
// audio side). This base holds what every backend shares: the queue the UI
// thread fills and the policy that decides when a stream runs, which it
// steps on the control side; each backend supplies the operations
// (TStreamOps) and its own render callback. Post(), ExpectNotes() and
// SetAttended() are called from the UI thread only and never wait; Stats()
// and WaitUntilOpen() may be asked from any thread.
class TToneBackend : protected TStreamOps {
public:
    ~TToneBackend() override = default;
    TToneBackend(const TToneBackend &) = delete;
    TToneBackend &operator=(const TToneBackend &) = delete;

    // Queues a tone (hz 0: stop; atNs on the steady clock) and, when no
    // stream takes from the queue, wakes the control side.
    void Post(std::uint16_t hz, std::int64_t atNs)
    {
        FQueue.Push({atNs, hz});
        if (FPolicy.TonePosted())
            Wake();
    }
    // Notes are expected soon: hold the stream through silence up to
    // TOptions::ExpectedCloseMs instead of IdleCloseMs, and start a stopped
    // one now, in the game's lead-in.
    void ExpectNotes(bool expected)
    {
        if (FPolicy.ExpectNotes(expected))
            Wake();
    }
    // Someone is at hand between notes: hold silence up to
    // TOptions::IdleCloseMs, else UnattendedCloseMs. Read by the audio side
    // at every render, so a shorter hold takes effect there.
    void SetAttended(bool attended) { FPolicy.SetAttended(attended); }

    TToneDevice::TStats Stats() const;
    bool WaitUntilOpen(std::chrono::milliseconds timeout) const { return FPolicy.WaitUntilOpen(timeout); }

protected:
    explicit TToneBackend(const TToneDevice::TOptions &options);

    // UI thread, never waits: have the control side step; it tells the
    // policy Asked() first.
    virtual void Wake() = 0;

    const TToneDevice::TOptions &Options() const { return FOptions; }
    TToneEventQueue &Queue() { return FQueue; }
    TStreamPolicy &Policy() { return FPolicy; }
    tone_backend::TStallNotice &StallNotice() { return FStallNotice; }

    // Control side: what is due now, after the policy was told what the
    // server or the other sides said. Answers when to step again without
    // news (0: not before news).
    std::int64_t StepPolicy()
    {
        FStallNotice.Say();
        return FPolicy.Step(tone_backend::SteadyNs());
    }

    // As obtained from the server, from whichever side learns it.
    void SetObtained(int bufferFrames, int requestFrames)
    {
        FBufferFrames.store(bufferFrames, std::memory_order_relaxed);
        FRequestFrames.store(requestFrames, std::memory_order_relaxed);
    }
    void SetDelayFrames(int frames) { FDelayFrames.store(frames, std::memory_order_relaxed); }
    // Audio side only, its one writer.
    void CountUnderrun() { FUnderruns.store(FUnderruns.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }

private:
    const TToneDevice::TOptions FOptions;
    TToneEventQueue FQueue;
    TStreamPolicy FPolicy;
    tone_backend::TStallNotice FStallNotice;
    std::atomic<int> FBufferFrames{0};
    std::atomic<int> FRequestFrames{0};
    std::atomic<int> FDelayFrames{0};
    std::atomic<int> FUnderruns{0};
};
