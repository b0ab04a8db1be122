/*
 * Notes when each tone starts or stops, then forwards the call to the wrapped sink. Calls without
 * a time are stamped with the current one. The start is remembered even while the gate is not
 * told, so telling can begin in mid-tone.
 */
#include "app/own_tone_sink.h"

#include "listen/own_tone_gate.h"

#include <chrono>

namespace {
// The steady clock is the monotonic one the capture stamps its blocks by.
std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void TOwnToneSink::SetTelling(bool telling)
{
    if (telling && !FTelling && FSoundingSinceNs >= 0)
        FGate.Starts(FSoundingSinceNs);
    FTelling = telling;
}

void TOwnToneSink::StartTone(std::uint16_t hz)
{
    Started(NowNs());
    FSink->StartTone(hz);
}

void TOwnToneSink::StopTone()
{
    Stopped(NowNs());
    FSink->StopTone();
}

void TOwnToneSink::StartToneAt(std::uint16_t hz, std::int64_t atNs)
{
    Started(atNs);
    FSink->StartToneAt(hz, atNs);
}

void TOwnToneSink::StopToneAt(std::int64_t atNs)
{
    Stopped(atNs);
    FSink->StopToneAt(atNs);
}

void TOwnToneSink::Started(std::int64_t atNs)
{
    FSoundingSinceNs = atNs;
    if (FTelling)
        FGate.Starts(atNs);
}

void TOwnToneSink::Stopped(std::int64_t atNs)
{
    // A stop while silent never reaches the gate, though the sink still gets it.
    if (FSoundingSinceNs < 0)
        return;
    FSoundingSinceNs = -1;
    if (FTelling)
        FGate.Stops(atNs);
}
