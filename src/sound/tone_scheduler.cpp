#include "sound/tone_scheduler.h"

#include "sound/timer_pitch.h"

#include <algorithm>

TToneScheduler::TToneScheduler(TToneEventQueue &queue, int sampleRate, int delayFrames, bool scheduled, int roomFrames)
    : FEvents(queue)
    , FSound(sampleRate)
    , FRate(sampleRate)
    , FDelay(delayFrames)
    , FScheduled(scheduled)
    , FRoom(roomFrames)
    , FAheadNs(LateToleranceNs + FramesToNs(delayFrames))
{
}

std::int64_t TToneScheduler::IdealFrame(std::int64_t atNs) const
{
    constexpr std::int64_t Second = 1'000'000'000;
    const std::int64_t d = atNs - FOrigin;
    // floor division, events may precede the origin; whole seconds apart so
    // a long-running stream cannot overflow
    std::int64_t whole = d / Second, part = d % Second;
    if (part < 0) {
        part += Second;
        --whole;
    }
    return whole * FRate + part * FRate / Second + FDelay;
}

void TToneScheduler::Apply(std::uint16_t hz)
{
    if (hz == 0)
        FSound.Stop();
    else
        FSound.Start(TimerPitch(hz));
}

std::int64_t TToneScheduler::FramesToNs(std::int64_t frames) const
{
    constexpr std::int64_t Second = 1'000'000'000;
    return frames / FRate * Second + frames % FRate * Second / FRate;
}

void TToneScheduler::Render(float *out, std::size_t frames, std::int64_t originNs, std::int64_t nowNs, TVoiceChoice *choice)
{
    FSound.Follow(choice);
    const std::int64_t begin = FRendered;
    const std::int64_t end = FRendered + static_cast<std::int64_t>(frames);
    FOrigin = originNs;
    const std::int64_t serverNs = FOrigin + FramesToNs(begin);
    const bool late = nowNs - serverNs > LateToleranceNs;
    if (late || FCatchingUp) {
        // A late buffer is heard from now on, and no frame is heard with
        // one taken to be heard before it.
        std::int64_t startNs = late ? nowNs : serverNs;
        if (FCatchingUp)
            startNs = std::max(startNs, FPlacedEndNs);
        if (startNs - nowNs > FAheadNs) {
            // Asked for faster than time passes (the server runs the cycles
            // it missed back to back): not heard in their turn, so they take
            // no time of a note; the voice and the events wait.
            std::fill(out, out + frames, 0.0f);
            FRendered = end;
            FQuiet = FSound.Silent() && !FEvents.Front() ? FQuiet + static_cast<std::int64_t>(frames) : 0;
            return;
        }
        if (late) {
            FOrigin = startNs - FramesToNs(begin);
            FPlacedEndNs = startNs + FramesToNs(static_cast<std::int64_t>(frames));
        }
        // On time again: the server's timeline holds.
        FCatchingUp = late;
    }
    const std::int64_t tolerance = LateToleranceNs * FRate / 1'000'000'000;
    std::int64_t pos = begin;
    while (const TToneEvent *e = FEvents.Front()) {
        std::int64_t at = begin;
        std::int64_t strike = at; // where the event is applied
        const std::int64_t ideal = IdealFrame(e->AtNs);
        std::int64_t carried = ideal; // where a kept length would put the next event
        if (FScheduled) {
            at = ideal;
            // Slightly late (a stream that is just opening, a late callback):
            // keep the lengths of sounding notes, catch up in the silences.
            if (FHaveLast)
                at = std::max(at, FLastFrame + (FLastSounding ? ideal - FLastIdeal : 0));
            at = std::max(at, pos);
            const bool late = at - ideal > tolerance;
            // A voice slow to speak (a piano's hammer) is struck its lead
            // early, so that it is heard on its frame; a lead longer than
            // the room is heard the rest later, and the note keeps its
            // length from there.
            if (e->Hz != 0 && !late) {
                const int lead = FSound.Lead(TimerPitch(e->Hz));
                at += std::max(0, lead - FRoom);
                strike = std::max(pos, at - lead);
            } else {
                strike = at;
            }
            if (strike >= end)
                break;
            if (late) {
                // Later than that: keep time. A start whose next event is
                // due too has passed whole; else it sounds for what is left,
                // up to its own stop.
                const TToneEvent *next = FEvents.Next();
                if (e->Hz != 0 && next && IdealFrame(next->AtNs) <= pos) {
                    if (!FLateDropped)
                        ++FStalls;
                    FLateDropped = true;
                    FEvents.Pop();
                    continue;
                }
                at = pos;
                strike = at;
                carried = at;
            } else {
                FLateDropped = false;
            }
        }
        FSound.Render(out + (pos - begin), static_cast<std::size_t>(strike - pos));
        pos = strike;
        Apply(e->Hz);
        FHaveLast = true;
        FLastFrame = at;
        FLastIdeal = carried;
        FLastSounding = e->Hz != 0;
        FEvents.Pop();
    }
    std::uint16_t latest;
    if (!FEvents.Front() && FEvents.TakeLost(latest)) {
        Apply(latest);
        FLastSounding = latest != 0;
    }
    FSound.Render(out + (pos - begin), static_cast<std::size_t>(end - pos));
    FSound.ApplyVolume(out, frames);
    FRendered = end;
    FQuiet = FSound.Silent() && !FEvents.Front() ? FQuiet + static_cast<std::int64_t>(frames) : 0;
}
