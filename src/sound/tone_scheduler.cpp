#include "sound/tone_scheduler.h"

#include "sound/timer_pitch.h"

#include <algorithm>

TToneScheduler::TToneScheduler(TToneEventQueue &queue, int sampleRate, int delayFrames, bool scheduled)
    : events(queue)
    , sound(sampleRate)
    , rate(sampleRate)
    , delay(delayFrames)
    , scheduled(scheduled)
{
}

std::int64_t TToneScheduler::idealFrame(std::int64_t atNs) const
{
    constexpr std::int64_t Second = 1'000'000'000;
    const std::int64_t d = atNs - origin;
    // floor division, events may precede the origin; whole seconds apart so
    // a long-running stream cannot overflow
    std::int64_t whole = d / Second, part = d % Second;
    if (part < 0) {
        part += Second;
        --whole;
    }
    return whole * rate + part * rate / Second + delay;
}

void TToneScheduler::apply(std::uint16_t hz)
{
    if (hz == 0)
        sound.stop();
    else
        sound.start(TimerPitch(hz));
}

std::int64_t TToneScheduler::framesToNs(std::int64_t frames) const
{
    constexpr std::int64_t Second = 1'000'000'000;
    return frames / rate * Second + frames % rate * Second / rate;
}

void TToneScheduler::render(float *out, std::size_t frames, std::int64_t originNs, std::int64_t nowNs)
{
    const std::int64_t begin = rendered;
    const std::int64_t end = rendered + static_cast<std::int64_t>(frames);
    origin = originNs;
    if (nowNs - (origin + framesToNs(begin)) > LateToleranceNs)
        origin = nowNs - framesToNs(begin);
    const std::int64_t tolerance = LateToleranceNs * rate / 1'000'000'000;
    std::int64_t pos = begin;
    while (const TToneEvent *e = events.front()) {
        std::int64_t at = begin;
        const std::int64_t ideal = idealFrame(e->atNs);
        std::int64_t carried = ideal; // where a kept length would put the next event
        if (scheduled) {
            at = ideal;
            // Slightly late (a stream that is just opening, a late callback):
            // keep the lengths of sounding notes, catch up in the silences.
            if (haveLast)
                at = std::max(at, lastFrame + (lastSounding ? ideal - lastIdeal : 0));
            at = std::max(at, pos);
            if (at >= end)
                break;
            if (at - ideal > tolerance) {
                // Later than that: keep time. A start whose next event is
                // due too has passed whole; else it sounds for what is left,
                // up to its own stop.
                const TToneEvent *next = events.next();
                if (e->hz != 0 && next && idealFrame(next->atNs) <= pos) {
                    if (!lateDropped)
                        ++stalls;
                    lateDropped = true;
                    events.pop();
                    continue;
                }
                at = pos;
                carried = at;
            } else {
                lateDropped = false;
            }
        }
        sound.render(out + (pos - begin), static_cast<std::size_t>(at - pos));
        pos = at;
        apply(e->hz);
        haveLast = true;
        lastFrame = at;
        lastIdeal = carried;
        lastSounding = e->hz != 0;
        events.pop();
    }
    std::uint16_t latest;
    if (!events.front() && events.takeLost(latest)) {
        apply(latest);
        lastSounding = latest != 0;
    }
    sound.render(out + (pos - begin), static_cast<std::size_t>(end - pos));
    rendered = end;
    quiet = sound.silent() && !events.front() ? quiet + static_cast<std::int64_t>(frames) : 0;
}
