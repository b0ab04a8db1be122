#pragma once

#include "sound/tone_event_queue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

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
// A lost server or stream is asked again at most this often, and only while
// tones are asked for.
constexpr std::int64_t RetryNs = 1'000'000'000;

// How long silence holds the stream: while notes are expected, else while
// someone is at hand, else the short hold. A negative hold never lets go.
int HoldMs(bool expected, bool attended, int expectedMs, int attendedMs, int unattendedMs);

// The one line a device says when sound stops.
void ReportSilence(bool wasOpen, const char *why);

} // namespace tone_backend

// What a backend does for the policy, on its control side. Each may report
// at once, from inside the call, what became of it (Connected(),
// ServerLost(), StreamLost() of the policy); or later, from the server's
// callbacks.
class TStreamOps {
public:
    virtual ~TStreamOps() = default;
    // Ask the server for a connection.
    virtual void Connect() = 0;
    // Start a stream on the connection: a new one, or the one let go.
    virtual void StartStream() = 0;
    // The stream stops: it costs the server nothing now.
    virtual void LetGo() = 0;
    // The server failed: free what there is of it.
    virtual void Drop() = 0;
};

// When a tone stream runs, for any sound server: connect, start a stream,
// hold it through silence, let it go, start it afresh after a stall, drop a
// lost server and ask again behind a retry gate. A plain state machine,
// stepped on the backend's control side with the time; it answers with the
// operations the backend performs (TStreamOps) and when it wants the next
// step. The UI thread tells it wishes, the audio side what it measures,
// both through atomics and without waiting; the control side passes on what
// the server says.
class TStreamPolicy {
public:
    enum class TState {
        Offline,    // no server; a wish asks again once the retry gate opens
        Connecting, // the server is asked, has not answered
        Idle,       // connected, no stream runs: costs nothing, holds no quantum
        Starting,   // a stream is asked for, not yet filled
        Streaming,  // the audio side fills the stream
    };
    struct THolds {
        int ExpectedMs;   // while notes are expected
        int AttendedMs;   // while someone is at hand; <0: never
        int UnattendedMs; // while nobody is
    };

    TStreamPolicy(const THolds &holds, TToneEventQueue &queue, TStreamOps &ops)
        : FHolds(holds)
        , FQueue(queue)
        , FOps(ops) {}

    // ---- UI thread, never waits

    // After a tone was queued: true when no stream takes from the queue,
    // and the control side must be woken.
    bool TonePosted();
    // True when the control side must be woken: notes became expected and
    // no stream runs; one starts for them now, in the game's lead-in.
    bool ExpectNotes(bool expected);
    void SetAttended(bool attended) { FAttended.store(attended, std::memory_order_relaxed); }

    // ---- audio side: no allocation, no locks; each true when the control
    // side must be woken to step

    // A stream filled its first buffer.
    bool Filled() { return !FFilled.exchange(true); }
    // After a render: how long the voice has been silent.
    bool Quiet(std::int64_t quietFrames);
    // The server stopped asking for a while: a fresh stream plays.
    bool Stalled() { return !FStalled.exchange(true); }
    bool StallPending() const { return FStalled.load(); }

    // ---- control side

    // A tone or a wish came while no stream ran (the backend was woken).
    void Asked() { FWanted = true; }
    void Connected();
    void StreamLost() { FStreamLost = true; }
    // Kept the first reason until the loss is dealt with.
    void ServerLost(const char *why);
    // Performs what is due by now; answers when to step again without
    // news (0: not before news).
    std::int64_t Step(std::int64_t nowNs);

    // ---- any thread

    TState State() const { return FState.load(std::memory_order_relaxed); }
    // A stream takes from the queue (started, not let go).
    bool Streaming() const { return FStreaming.load(); }
    bool Open() const { return FOpened.Get(); }
    bool WaitUntilOpen(std::chrono::milliseconds timeout) const { return FOpened.Wait(timeout); }
    int StreamsOpened() const { return FStreamsOpened.load(); }

private:
    // One transition, if one is due; false when nothing more is.
    bool Advance(std::int64_t nowNs, std::int64_t &wakeNs);
    void StartStream();
    bool SilentLongEnough(bool expected) const;
    void StopStreaming();
    bool StopStreamingIfIdle();
    void MarkOpen();
    void GoSilent();
    void Become(TState state) { FState.store(state, std::memory_order_relaxed); }

    const THolds FHolds;
    TToneEventQueue &FQueue;
    TStreamOps &FOps;

    // Shared. The UI thread writes its wishes; the audio side its news.
    std::atomic<bool> FStreaming{false};
    std::atomic<bool> FExpecting{false};
    std::atomic<bool> FAttended{true};
    std::atomic<bool> FFilled{false};
    std::atomic<bool> FQuietSaid{false};
    std::atomic<bool> FStalled{false};
    std::atomic<std::int64_t> FQuietFrames{0};
    std::atomic<int> FStreamsOpened{0};
    std::atomic<TState> FState{TState::Offline};
    tone_backend::TOpenFlag FOpened;

    // Control side only.
    bool FWanted = true; // the server is asked at start-up, to be ready for the first tone
    bool FStreamLost = false;
    bool FServerLost = false;
    std::string FLostWhy;
    bool FReported = false; // the loss of sound is said once until sound is back
    std::int64_t FServerGateNs = 0;
    std::int64_t FStreamGateNs = 0;
};
