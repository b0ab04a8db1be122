#pragma once

#include "sound/tone_event_queue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>

// What the device front hands tones to: one sound server's client, with a
// thread of its own. post() is called from the UI thread only and never
// waits; everything else may be asked from any thread.
class TToneBackend {
public:
    virtual ~TToneBackend() = default;

    virtual void post(std::uint16_t hz, std::int64_t atNs) = 0; // 0: stop; atNs on the steady clock
    // Notes are expected soon: hold the stream through silence up to
    // Options::expectedCloseMs instead of idleCloseMs. UI thread, never waits.
    virtual void ExpectNotes(bool expected) = 0;

    virtual bool isOpen() const = 0; // samples are flowing to a server
    virtual bool waitUntilOpen(std::chrono::milliseconds timeout) const = 0;
    virtual bool isStreaming() const = 0; // the stream runs (not paused or closed for silence)
    virtual int bufferFrames() const = 0;
    virtual int requestFrames() const = 0;
    virtual int delayFrames() const = 0;
    virtual int streamsOpened() const = 0;
    virtual int underruns() const = 0;
};

namespace tone_backend {

// Whether samples flow, for any thread to read and wait for. Set from the
// device's control thread, never from an audio callback.
class TOpenFlag {
public:
    bool get() const { return value.load(std::memory_order_acquire); }
    void set(bool open)
    {
        {
            std::lock_guard lock(mutex);
            value.store(open, std::memory_order_release);
        }
        if (open)
            changed.notify_all();
    }
    bool wait(std::chrono::milliseconds timeout) const
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [this] { return get(); });
    }

private:
    std::atomic<bool> value{false};
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
};

constexpr int SampleRate = 48000;
// A lost server is asked again at most this often, and only while tones are asked for.
constexpr std::int64_t RetryNs = 1'000'000'000;
inline std::int64_t steadyNs()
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
    bool heard(std::int64_t stalls)
    {
        if (stalls == seen)
            return false;
        pending.fetch_add(stalls - seen, std::memory_order_relaxed);
        seen = stalls;
        return true;
    }
    // Audio side, with a new scheduler, which counts from 0.
    void restart() { seen = 0; }

    // Control side.
    void say()
    {
        if (pending.exchange(0, std::memory_order_relaxed) > 0)
            std::fprintf(stderr, "Cantorel: the sound server stalled; the notes it missed were skipped to keep "
                                 "time with the game.\n");
    }

private:
    std::int64_t seen = 0;
    std::atomic<std::int64_t> pending{0};
};

// The one line a device says when sound stops.
inline void reportSilence(bool wasOpen, const char *why)
{
    if (wasOpen)
        std::fprintf(stderr, "Cantorel: the sound device went away; the game plays on in silence.\n");
    else
        std::fprintf(stderr, "Cantorel: no sound (%s); the game plays on in silence.\n", why);
}

} // namespace tone_backend
