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

void TToneScheduler::render(float *out, std::size_t frames, std::int64_t originNs)
{
    origin = originNs;
    const std::int64_t begin = rendered;
    const std::int64_t end = rendered + static_cast<std::int64_t>(frames);
    std::int64_t pos = begin;
    while (const TToneEvent *e = events.front()) {
        std::int64_t at = begin;
        const std::int64_t ideal = idealFrame(e->atNs);
        if (scheduled) {
            at = ideal;
            // Late (a stream that is just opening, a stalled callback): keep
            // the lengths of sounding notes, catch up in the silences.
            if (haveLast)
                at = std::max(at, lastFrame + (lastSounding ? ideal - lastIdeal : 0));
            at = std::max(at, pos);
            if (at >= end)
                break;
        }
        sound.render(out + (pos - begin), static_cast<std::size_t>(at - pos));
        pos = at;
        apply(e->hz);
        haveLast = true;
        lastFrame = at;
        lastIdeal = ideal;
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
