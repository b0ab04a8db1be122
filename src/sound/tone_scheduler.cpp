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
    const std::int64_t d = atNs - originNs;
    // floor division, events may precede the origin
    const std::int64_t scaled = d * rate;
    std::int64_t f = scaled / 1'000'000'000;
    if (scaled % 1'000'000'000 < 0)
        --f;
    return f + delay;
}

void TToneScheduler::apply(std::uint16_t hz)
{
    if (hz == 0)
        sound.stop();
    else
        sound.start(TimerPitch(hz));
}

void TToneScheduler::render(float *out, std::size_t frames, std::int64_t nowNs)
{
    // Callbacks come late by a varying amount, never early by much; the
    // lower envelope of (call time - rendered time) is the device's on-time
    // pacing. The slow upward creep (500 ppm) follows a device clock slower
    // than ours.
    const std::int64_t renderedNs = rendered / rate * 1'000'000'000 + rendered % rate * 1'000'000'000 / rate;
    const std::int64_t candidate = nowNs - renderedNs;
    if (!started) {
        originNs = candidate;
        started = true;
    } else {
        const std::int64_t creep = static_cast<std::int64_t>(frames) * 1'000'000'000 / rate / 2000;
        originNs = std::min(originNs + creep, candidate);
        // Later than the delay covers: the stream stalled (an idle server
        // waking up, an underrun) and its timeline moved on without us.
        if (candidate - originNs > std::int64_t(delay) * 1'000'000'000 / rate)
            originNs = candidate;
    }

    const std::int64_t begin = rendered;
    const std::int64_t end = rendered + static_cast<std::int64_t>(frames);
    std::int64_t pos = begin;
    while (const TToneEvent *e = events.front()) {
        std::int64_t at = begin;
        const std::int64_t ideal = idealFrame(e->atNs);
        if (scheduled) {
            at = ideal;
            // Late (after the device opened, or a stalled callback): keep the
            // lengths of sounding notes, catch up in the silences.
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
}
