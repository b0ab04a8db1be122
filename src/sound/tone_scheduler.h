#pragma once

#include "sound/square_voice.h"
#include "sound/tone_event_queue.h"

#include <cstddef>
#include <cstdint>

// The audio side of the tone output: takes events from the queue and places
// each at the output frame that matches its time stamp plus a constant
// delay, so notes start with the accuracy of a frame rather than of a
// buffer. Runs in the audio callback: no allocation, no locks, no logging.
// One scheduler serves one stream: frame 0 is the stream's first frame.
class TToneScheduler {
public:
    // `delayFrames`: the constant delay from an event's time stamp to its
    // frame; it must cover the stream's buffer and the spacing of callbacks.
    // `scheduled` false puts every event at the start of the next buffer
    // instead.
    TToneScheduler(TToneEventQueue &queue, int sampleRate, int delayFrames, bool scheduled = true);

    // Fills `out` with the next `frames` frames; `originNs` is the steady
    // time at which the stream's frame 0 is heard (see TFrameClock).
    void render(float *out, std::size_t frames, std::int64_t originNs);

    const TSquareVoice &voice() const { return sound; }
    std::int64_t renderedFrames() const { return rendered; }
    // Frames of silence with nothing waiting, up to the end of the last render.
    std::int64_t quietFrames() const { return quiet; }

private:
    std::int64_t idealFrame(std::int64_t atNs) const;
    void apply(std::uint16_t hz);

    TToneEventQueue &events;
    TSquareVoice sound;
    int rate;
    int delay;
    bool scheduled;

    std::int64_t rendered = 0;  // frames rendered so far
    std::int64_t origin = 0;    // of the render in progress
    std::int64_t quiet = 0;

    bool haveLast = false;
    std::int64_t lastFrame = 0;  // where the previous event went
    std::int64_t lastIdeal = 0;  // where it should have gone
    bool lastSounding = false;
};
