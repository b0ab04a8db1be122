#include "sound/sndlib.h"

#include <utility>

namespace {
ToneSink *currentSink = nullptr;
}

ToneSink *SetToneSink(ToneSink *sink)
{
    return std::exchange(currentSink, sink);
}

void StartTone(std::uint16_t hz)
{
    if (hz != 0 && currentSink)
        currentSink->startTone(hz);
}

void StopTone()
{
    if (currentSink)
        currentSink->stopTone();
}

void ExpectNotes(bool expected)
{
    if (currentSink)
        currentSink->expectNotes(expected);
}
