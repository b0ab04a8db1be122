#pragma once

#include "identity/app_identity.h"
#include "sound/tone_device.h"
#include "sound/tone_event_queue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>

namespace tone_backend {

// Whether samples flow, for any thread to read and wait for. Set from the
// device's control thread, never from an audio callback.
class TOpenFlag {
public:
    bool Get() const { return FValue.load(std::memory_order_acquire); }
    void Set(bool open)
    {
        {
            std::lock_guard lock(FMutex);
            FValue.store(open, std::memory_order_release);
        }
        if (open)
            FChanged.notify_all();
    }
    bool Wait(std::chrono::milliseconds timeout) const
    {
        std::unique_lock lock(FMutex);
        return FChanged.wait_for(lock, timeout, [this] { return Get(); });
    }

private:
    std::atomic<bool> FValue{false};
    mutable std::mutex FMutex;
    mutable std::condition_variable FChanged;
};

constexpr int SampleRate = 48000;
// A lost server is asked again at most this often, and only while tones are asked for.
constexpr std::int64_t RetryNs = 1'000'000'000;
// How long silence holds the stream: while notes are expected, else while
// someone is at hand, else the short hold. A negative hold never lets go.
inline int HoldMs(bool expected, bool attended, int expectedMs, int attendedMs, int unattendedMs)
{
    if (expected)
        return expectedMs;
    if (!attended)
        return attendedMs < 0 ? unattendedMs : std::min(attendedMs, unattendedMs);
    return attendedMs;
}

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

// The one line a device says when sound stops.
inline void ReportSilence(bool wasOpen, const char *why)
{
    if (wasOpen)
        std::fprintf(stderr, CANTOREL_LOG_PREFIX "the sound device went away; the game plays on in silence.\n");
    else
        std::fprintf(stderr, CANTOREL_LOG_PREFIX "no sound (%s); the game plays on in silence.\n", why);
}

} // namespace tone_backend

// What the device front hands tones to: one sound server's client, with a
// thread of its own (the control side) and the server's audio callback (the
// audio side). This base holds what every backend shares: the queue the UI
// thread fills, its wishes, and what the device reports. Post(),
// ExpectNotes() and SetAttended() are called from the UI thread only and
// never wait; Stats() and WaitUntilOpen() may be asked from any thread.
class TToneBackend {
public:
    virtual ~TToneBackend() = default;
    TToneBackend(const TToneBackend &) = delete;
    TToneBackend &operator=(const TToneBackend &) = delete;

    // Queues a tone (hz 0: stop; atNs on the steady clock) and, when no
    // stream takes from the queue, wakes the control side.
    void Post(std::uint16_t hz, std::int64_t atNs);
    // Notes are expected soon: hold the stream through silence up to
    // TOptions::ExpectedCloseMs instead of IdleCloseMs.
    void ExpectNotes(bool expected);
    // Someone is at hand between notes: hold silence up to
    // TOptions::IdleCloseMs, else UnattendedCloseMs. Read by the audio side
    // at every refill, so a shorter hold takes effect there.
    void SetAttended(bool attended) { FAttended.store(attended, std::memory_order_relaxed); }

    TToneDevice::TStats Stats() const;
    bool WaitUntilOpen(std::chrono::milliseconds timeout) const { return FOpened.Wait(timeout); }

protected:
    explicit TToneBackend(const TToneDevice::TOptions &options)
        : FOptions(options) {}

    // UI thread, never waits: have the control side look at the queue.
    virtual void Wake() = 0;
    // UI thread, never waits: notes became expected; a stopped stream
    // starts for them now, in the game's lead-in.
    virtual void GetReady() = 0;

    const TToneDevice::TOptions &Options() const { return FOptions; }
    TToneEventQueue &Queue() { return FQueue; }
    tone_backend::TStallNotice &StallNotice() { return FStallNotice; }
    bool Streaming() const { return FStreaming.load(); }
    bool Expecting() const { return FExpecting.load(); }
    // Whether `quietFrames` of silence are enough to let the stream go,
    // with notes expected or not.
    bool SilentLongEnough(bool expected, std::int64_t quietFrames) const;

    // Control side: a stream starts. Counted before it shows as streaming,
    // so that whoever sees it streaming also sees it counted.
    void PublishStreaming()
    {
        FStreamsOpened.fetch_add(1);
        FStreaming.store(true);
    }
    // Control side: no stream takes from the queue now. The fence pairs with
    // the one in Post(): either the control side sees the event Post() queued,
    // or Post() sees that the stream stopped and wakes it. A store followed by
    // a load needs the full fence.
    void StopStreaming()
    {
        FStreaming.store(false);
        std::atomic_thread_fence(std::memory_order_seq_cst);
    }
    // Control side: StopStreaming(), unless tones came in meanwhile; then it
    // streams on and this says false.
    bool StopStreamingIfIdle();

    // Control side: samples flow. True when they did not before; a loss
    // after this is said again.
    bool MarkOpen();
    // Control side, once no stream takes from the queue: nothing flows, the
    // sizes obtained are gone, what was asked meanwhile is past, and the
    // loss is said, once until sound is back.
    void GoSilent(const char *why);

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
    tone_backend::TStallNotice FStallNotice;
    std::atomic<bool> FStreaming{false};
    std::atomic<bool> FExpecting{false}; // set by the UI thread, read by the audio side
    std::atomic<bool> FAttended{true};   // the same
    tone_backend::TOpenFlag FOpened;
    bool FReported = false; // control side: the loss of sound is said once until sound is back
    std::atomic<int> FBufferFrames{0};
    std::atomic<int> FRequestFrames{0};
    std::atomic<int> FDelayFrames{0};
    std::atomic<int> FStreamsOpened{0};
    std::atomic<int> FUnderruns{0};
};
