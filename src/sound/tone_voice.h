#pragma once

#include <cstddef>

// One instrument's sound: started and stopped at frames the scheduler
// chose, it writes its samples into whatever buffer it is given, so the
// sound device and a test hear the same voice. Called from one thread at a
// time (the audio side): no allocation, no locks, no logging.
class TToneVoice {
public:
    virtual ~TToneVoice() = default;

    // Starts a note at `hz`; what happens to one still sounding is the
    // voice's own (a square wave glides on, a struck voice strikes again).
    virtual void Start(double hz) = 0;
    // Releases the note; the voice may go on sounding for its release.
    virtual void Stop() = 0;
    // Writes the next `frames` samples, overwriting `out`.
    virtual void Render(float *out, std::size_t frames) = 0;
    // Nothing sounds and nothing will until the next Start.
    virtual bool Silent() const = 0;
    // Frames from a Start at `hz` to the note being heard: a voice slow to
    // speak is started that much before the frame it is due at.
    virtual int Lead(double hz) const
    {
        (void)hz;
        return 0;
    }
};
