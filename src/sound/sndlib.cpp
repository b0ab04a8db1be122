/*
 * Forwards tone requests to the one current sink, at the stamped time while a nonzero ToneStamp is
 * in force and at once otherwise; without a sink they are dropped.
 */
#include "sound/sndlib.h"

#include <utility>

namespace {
ToneSink *currentSink = nullptr;
std::int64_t stampNs = 0; // 0: now
} // namespace

ToneSink *SetToneSink(ToneSink *sink)
{
    return std::exchange(currentSink, sink);
}

void StartTone(std::uint16_t hz)
{
    if (hz == 0 || !currentSink)
        return;
    if (stampNs)
        currentSink->startToneAt(hz, stampNs);
    else
        currentSink->startTone(hz);
}

void StopTone()
{
    if (!currentSink)
        return;
    if (stampNs)
        currentSink->stopToneAt(stampNs);
    else
        currentSink->stopTone();
}

void ExpectNotes(bool expected)
{
    if (currentSink)
        currentSink->expectNotes(expected);
}

ToneStamp::ToneStamp(std::int64_t atNs)
    : previous(std::exchange(stampNs, atNs))
{
}

ToneStamp::~ToneStamp()
{
    // Restoring the saved stamp lets stamps nest, as long as they end in reverse order.
    stampNs = previous;
}
