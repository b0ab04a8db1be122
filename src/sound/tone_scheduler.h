#pragma once

#include "sound/tone_event_queue.h"
#include "sound/tone_voices.h"

#include <cstddef>
#include <cstdint>

// The audio side of the tone output: takes events from the queue and places
// each at the output frame that matches its time stamp plus a constant
// delay, so notes start with the accuracy of a frame rather than of a
// buffer. Runs in the audio callback: no allocation, no locks, no logging.
// One scheduler serves one stream: frame 0 is the stream's first frame.
//
// It keeps time with whoever asked for the tones: a tone the stream reaches
// more than LateToleranceNs late (the server stalled, the stream was
// unlinked) is dropped if its whole length has passed, and otherwise starts
// at once for what is left of it, so after a stall at most the note that
// should be sounding then is heard. Less late than that (a late callback, a
// stream that is just starting), sounding notes keep their lengths and the
// lateness is caught up in the silences.
class TToneScheduler {
public:
    // `delayFrames`: the constant delay from an event's time stamp to its
    // frame; it must cover the stream's buffer and the spacing of callbacks.
    // `scheduled` false puts every event at the start of the next buffer
    // instead. `roomFrames`: how long before its frame an event is surely
    // at hand (the part of the delay kept as a margin). A voice slow to
    // speak is struck early by its lead, but never by more than that: a
    // longer lead is heard late by the rest, every time alike, rather than
    // late or not as the event happens to fall between callbacks.
    static constexpr int AllTheRoom = 1 << 30; // events put in long before
    TToneScheduler(TToneEventQueue &queue, int sampleRate, int delayFrames, bool scheduled = true, int roomFrames = AllTheRoom);

    // A few quanta (128 frames on PipeWire, 256 on PulseAudio, 1024 when
    // the graph asks): more than a late callback or the start of a stream
    // costs on a busy machine, and no longer than the shortest note (a
    // timer unit at the highest speed).
    static constexpr std::int64_t LateToleranceNs = 20'000'000;

    // Fills `out` with the next `frames` frames; `originNs` is the steady
    // time at which the stream's frame 0 is heard (see TFrameClock), `nowNs`
    // the steady time now, on the same terms (a device that folds a lead
    // into the origin folds it into both). A frame is not heard before it is
    // rendered: where the origin says otherwise by more than the tolerance
    // (a server catching up after a stall still reports its old timeline),
    // this buffer is taken to be heard from now on, after those taken so
    // before it. No server holds more than the delay ahead of now: frames
    // that would be heard further ahead than that and the tolerance (cycles
    // missed in a stall, run back to back) are silent and take no time, so
    // a note sounding through such a burst keeps its length.
    // The notes sound in the voice and at the volume `choice` holds (null:
    // the square voice at full volume), as of each note's start.
    void Render(float *out, std::size_t frames, std::int64_t originNs, std::int64_t nowNs, TVoiceChoice *choice = nullptr);

    const TToneVoices &Voice() const { return FSound; }
    std::int64_t RenderedFrames() const { return FRendered; }
    // Frames of silence with nothing waiting, up to the end of the last render.
    std::int64_t QuietFrames() const { return FQuiet; }
    // Stalls that dropped notes because their time had passed; a run of
    // late events counts once.
    std::int64_t DroppingStalls() const { return FStalls; }

private:
    std::int64_t IdealFrame(std::int64_t atNs) const;
    std::int64_t FramesToNs(std::int64_t frames) const;
    void Apply(std::uint16_t hz);

    TToneEventQueue &FEvents;
    TToneVoices FSound;
    int FRate;
    int FDelay;
    bool FScheduled;
    int FRoom;
    std::int64_t FAheadNs; // how far ahead of now a late buffer may be heard

    std::int64_t FRendered = 0; // frames rendered so far
    std::int64_t FOrigin = 0;   // of the render in progress
    std::int64_t FQuiet = 0;
    std::int64_t FStalls = 0;
    bool FLateDropped = false; // the run of late events under way has dropped a note
    bool FCatchingUp = false;  // the last buffer heard was late, up to FPlacedEndNs
    std::int64_t FPlacedEndNs = 0;

    bool FHaveLast = false;
    std::int64_t FLastFrame = 0; // where the previous event went
    std::int64_t FLastIdeal = 0; // where it should have gone
    bool FLastSounding = false;
};
