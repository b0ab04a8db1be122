#pragma once

#include "identity/app_identity.h"
#include "sound/tone_event_queue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>

// What the device front hands tones to: one sound server's client, with a
// thread of its own. Post() is called from the UI thread only and never
// waits; everything else may be asked from any thread.
class TToneBackend {
public:
    virtual ~TToneBackend() = default;

    virtual void Post(std::uint16_t hz, std::int64_t atNs) = 0; // 0: stop; atNs on the steady clock
    // Notes are expected soon: hold the stream through silence up to
    // TOptions::ExpectedCloseMs instead of IdleCloseMs. UI thread, never waits.
    virtual void ExpectNotes(bool expected) = 0;
    // Someone is at hand between notes: hold silence up to
    // TOptions::IdleCloseMs, else UnattendedCloseMs. UI thread, never waits.
    virtual void SetAttended(bool attended) = 0;

    virtual bool IsOpen() const = 0; // samples are flowing to a server
    virtual bool WaitUntilOpen(std::chrono::milliseconds timeout) const = 0;
    virtual bool IsStreaming() const = 0; // the stream runs (not paused or closed for silence)
    virtual int BufferFrames() const = 0;
    virtual int RequestFrames() const = 0;
    virtual int DelayFrames() const = 0;
    virtual int StreamsOpened() const = 0;
    virtual int Underruns() const = 0;
};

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
