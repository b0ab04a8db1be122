#include "sound/stream_policy.h"

#include "identity/app_identity.h"

#include <algorithm>
#include <cstdio>

namespace tone_backend {

int HoldMs(bool expected, bool attended, int expectedMs, int attendedMs, int unattendedMs)
{
    if (expected)
        return expectedMs;
    if (!attended)
        return attendedMs < 0 ? unattendedMs : std::min(attendedMs, unattendedMs);
    return attendedMs;
}

void ReportSilence(bool wasOpen, const char *why)
{
    if (wasOpen)
        std::fprintf(stderr, CANTOREL_LOG_PREFIX "the sound device went away; the game plays on in silence.\n");
    else
        std::fprintf(stderr, CANTOREL_LOG_PREFIX "no sound (%s); the game plays on in silence.\n", why);
}

} // namespace tone_backend

using namespace tone_backend;

bool TStreamPolicy::TonePosted()
{
    // Pairs with the fence in StopStreaming(): either the control side sees
    // the tone queued, or this sees that no stream takes it and wakes it.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return !FStreaming.load();
}

bool TStreamPolicy::ExpectNotes(bool expected)
{
    FExpecting.store(expected);
    if (!expected)
        return false;
    // The same pairing: a stream let go meanwhile is started again, either
    // by this wake or by the control side seeing the wish just after.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return !FStreaming.load();
}

bool TStreamPolicy::Quiet(std::int64_t quietFrames)
{
    FQuietFrames.store(quietFrames, std::memory_order_relaxed);
    if (FQuietSaid.load(std::memory_order_relaxed) || !SilentLongEnough(FExpecting.load(std::memory_order_relaxed)))
        return false;
    return !FQuietSaid.exchange(true);
}

void TStreamPolicy::Connected()
{
    if (State() != TState::Connecting)
        return;
    Become(TState::Idle);
    // The first stream starts at once, warming the server up for the first tone.
    FWanted = true;
}

void TStreamPolicy::ServerLost(const char *why)
{
    if (FServerLost || State() == TState::Offline)
        return;
    FServerLost = true;
    FLostWhy = why;
}

std::int64_t TStreamPolicy::Step(std::int64_t nowNs)
{
    std::int64_t wakeNs = 0;
    while (Advance(nowNs, wakeNs))
        wakeNs = 0;
    return wakeNs;
}

bool TStreamPolicy::Advance(std::int64_t nowNs, std::int64_t &wakeNs)
{
    if (FServerLost) {
        FOps.Drop();
        Become(TState::Offline);
        // Whatever the drop itself reported is this same loss.
        FServerLost = FStreamLost = false;
        StopStreaming();
        GoSilent();
        FServerGateNs = nowNs + RetryNs;
        return true;
    }
    switch (State()) {
    case TState::Offline:
        if (!FWanted)
            return false;
        if (nowNs < FServerGateNs) {
            wakeNs = FServerGateNs;
            return false;
        }
        FWanted = false;
        FServerGateNs = nowNs + RetryNs;
        Become(TState::Connecting);
        FOps.Connect();
        return true;
    case TState::Connecting:
        return false;
    case TState::Idle:
        FStreamLost = false;
        if (!FWanted && FQueue.Empty())
            return false;
        if (nowNs < FStreamGateNs) {
            wakeNs = FStreamGateNs;
            return false;
        }
        StartStream();
        return true;
    case TState::Starting:
    case TState::Streaming:
        break;
    }

    // A stream runs: it takes whatever is asked.
    FWanted = false;
    if (FStreamLost) {
        FStreamLost = false;
        FOps.LetGo();
        StopStreaming();
        Become(TState::Idle);
        FStreamGateNs = nowNs + RetryNs;
        return true;
    }
    if (FStalled.load()) {
        FOps.LetGo();
        StopStreaming();
        Become(TState::Idle);
        FWanted = true;
        return true;
    }
    if (State() == TState::Starting) {
        if (!FFilled.load())
            return false;
        Become(TState::Streaming);
        MarkOpen();
        return true;
    }
    if (!FQuietSaid.load())
        return false;
    // Notes may have become expected since the audio side judged the
    // silence, or tones come in: hold on if so.
    const bool expected = FExpecting.load();
    if (!FQueue.Empty() || !SilentLongEnough(expected) || !StopStreamingIfIdle()) {
        FQuietSaid.store(false);
        return false;
    }
    FOps.LetGo();
    Become(TState::Idle);
    // Expected just now, too late for the check above, and ExpectNotes()
    // saw the stream still running: start again.
    if (!expected && FExpecting.load())
        FWanted = true;
    return true;
}

void TStreamPolicy::StartStream()
{
    FWanted = false;
    FFilled.store(false);
    FQuietSaid.store(false);
    FStalled.store(false);
    FQuietFrames.store(0, std::memory_order_relaxed);
    Become(TState::Starting);
    FOps.StartStream();
    if (FServerLost || FStreamLost)
        return;
    // Counted before it shows as streaming, so that whoever sees it
    // streaming also sees it counted.
    FStreamsOpened.fetch_add(1);
    FStreaming.store(true);
}

bool TStreamPolicy::SilentLongEnough(bool expected) const
{
    const int holdMs = HoldMs(expected, FAttended.load(std::memory_order_relaxed), FHolds.ExpectedMs,
                              FHolds.AttendedMs, FHolds.UnattendedMs);
    return holdMs >= 0 && FQuietFrames.load(std::memory_order_relaxed) >= std::int64_t(holdMs) * SampleRate / 1000;
}

void TStreamPolicy::StopStreaming()
{
    FStreaming.store(false);
    // A store followed by loads (of the queue, of the wishes) needs the full fence.
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

bool TStreamPolicy::StopStreamingIfIdle()
{
    StopStreaming();
    if (FQueue.Empty())
        return true;
    FStreaming.store(true);
    return false;
}

void TStreamPolicy::MarkOpen()
{
    if (FOpened.Get())
        return;
    FReported = false;
    FOpened.Set(true);
}

void TStreamPolicy::GoSilent()
{
    const bool wasOpen = FOpened.Get();
    FOpened.Set(false);
    // No stream takes from the queue now: what was asked meanwhile is past.
    FQueue.Clear();
    if (!FReported)
        ReportSilence(wasOpen, FLostWhy.c_str());
    FReported = true;
}
