/*
 * Ties the tone queue to the stream policy and gathers the device's figures from atomics, so a
 * caller on any thread takes no lock.
 */
#include "sound/tone_backend.h"

// The policy takes its holds in the order expected, attended, unattended.
TToneBackend::TToneBackend(const TToneDevice::TOptions &options)
    : FOptions(options)
    , FPolicy({options.ExpectedCloseMs, options.IdleCloseMs, options.UnattendedCloseMs}, FQueue, *this)
{
}

TToneDevice::TStats TToneBackend::Stats() const
{
    TToneDevice::TStats stats;
    stats.Open = FPolicy.Open();
    stats.Streaming = FPolicy.Streaming();
    // Read after Streaming: a stream seen running is counted.
    stats.StreamsOpened = FPolicy.StreamsOpened();
    stats.BufferFrames = FBufferFrames.load(std::memory_order_relaxed);
    stats.RequestFrames = FRequestFrames.load(std::memory_order_relaxed);
    stats.DelayFrames = FDelayFrames.load(std::memory_order_relaxed);
    stats.Underruns = FUnderruns.load(std::memory_order_relaxed);
    return stats;
}
