#pragma once

#include "sound/square_voice.h"
#include "sound/tone_event_queue.h"

#include <cstddef>
#include <cstdint>

// The audio side of the tone output: takes events from the queue and places
// each at the output frame that matches its time stamp plus a constant
// delay, so notes start with the accuracy of a frame rather than of a
// buffer. Runs in the audio callback: no allocation, no locks, no logging.
class TToneScheduler {
public:
    // `delayFrames`: the constant delay from an event's time stamp to its
    // frame; it must cover the spacing of callbacks. `scheduled` false puts
    // every event at the start of the next buffer instead.
    TToneScheduler(TToneEventQueue &queue, int sampleRate, int delayFrames, bool scheduled = true);

    // Fills `out` with the next `frames` frames; `nowNs` is the steady clock
    // at the call.
    void render(float *out, std::size_t frames, std::int64_t nowNs);

    const TSquareVoice &voice() const { return sound; }

private:
    std::int64_t idealFrame(std::int64_t atNs) const;
    void apply(std::uint16_t hz);

    TToneEventQueue &events;
    TSquareVoice sound;
    int rate;
    int delay;
    bool scheduled;

    bool started = false;
    std::int64_t rendered = 0;  // frames rendered so far
    std::int64_t originNs = 0;  // steady time of frame 0 at on-time pacing

    bool haveLast = false;
    std::int64_t lastFrame = 0;  // where the previous event went
    std::int64_t lastIdeal = 0;  // where it should have gone
    bool lastSounding = false;
};
