/*
 * Hands tones from the UI thread to the stream and keeps the state both sides share. Post() queues
 * before it checks for a stream, while the control side clears the streaming flag before it checks
 * the queue, so a late tone is noticed by one of them.
 */
#include "sound/tone_backend.h"

void TToneBackend::Post(std::uint16_t hz, std::int64_t atNs)
{
    FQueue.Push({atNs, hz});
    // Pairs with the fence in StopStreaming().
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!FStreaming.load())
        Wake();
}

void TToneBackend::ExpectNotes(bool expected)
{
    FExpecting.store(expected);
    if (expected)
        GetReady();
}

TToneDevice::TStats TToneBackend::Stats() const
{
    TToneDevice::TStats stats;
    stats.Open = FOpened.Get();
    stats.Streaming = FStreaming.load();
    // Read after Streaming: a stream seen running is counted (PublishStreaming).
    stats.StreamsOpened = FStreamsOpened.load();
    stats.BufferFrames = FBufferFrames.load(std::memory_order_relaxed);
    stats.RequestFrames = FRequestFrames.load(std::memory_order_relaxed);
    stats.DelayFrames = FDelayFrames.load(std::memory_order_relaxed);
    stats.Underruns = FUnderruns.load(std::memory_order_relaxed);
    return stats;
}

bool TToneBackend::SilentLongEnough(bool expected, std::int64_t quietFrames) const
{
    const int holdMs = tone_backend::HoldMs(expected, FAttended.load(std::memory_order_relaxed), FOptions.ExpectedCloseMs,
                                            FOptions.IdleCloseMs, FOptions.UnattendedCloseMs);
    // A hold of 500 ms is 24000 frames at 48000 Hz; widening before the multiplication keeps long
    // holds from overflowing an int.
    return holdMs >= 0 && quietFrames >= std::int64_t(holdMs) * tone_backend::SampleRate / 1000;
}

bool TToneBackend::StopStreamingIfIdle()
{
    StopStreaming();
    if (FQueue.Empty())
        return true;
    // Set directly rather than through PublishStreaming(): the same stream goes on and must not be
    // counted twice.
    FStreaming.store(true);
    return false;
}

bool TToneBackend::MarkOpen()
{
    if (FOpened.Get())
        return false;
    FReported = false;
    FOpened.Set(true);
    return true;
}

void TToneBackend::GoSilent(const char *why)
{
    // Read before the flag is cleared, since it picks which line is printed.
    const bool wasOpen = FOpened.Get();
    FOpened.Set(false);
    SetObtained(0, 0);
    FQueue.Clear();
    if (!FReported)
        tone_backend::ReportSilence(wasOpen, why);
    FReported = true;
}
