#pragma once

#include "sound/tone_voice.h"

#include <fluidsynth/types.h>

#include <cstddef>

// A piano from a SoundFont, through FluidSynth: every start strikes the
// key nearest the pitch, every stop releases it, and the SoundFont's
// release rings on. Made ready by LoadPiano on another thread, then driven
// only from the audio side, one thread at a time: the synthesizer is made
// without its locks, and rendering allocates nothing.
class TPianoVoice final : public TToneVoice {
public:
    static constexpr int Velocity = 100;
    static constexpr int Channel = 0;
    ~TPianoVoice() override;
    TPianoVoice(const TPianoVoice &) = delete;
    TPianoVoice &operator=(const TPianoVoice &) = delete;

    void Start(double hz) override;
    void Stop() override;
    void Render(float *out, std::size_t frames) override;
    bool Silent() const override;

    int SampleRate() const { return FRate; }
    // The MIDI key nearest `hz` (69 is A at 440 Hz); the game's notes lie
    // within a few cents of a key.
    static int KeyFor(double hz);

private:
    friend class TPianoMaker;
    TPianoVoice(fluid_settings_t *settings, fluid_synth_t *synth, int sampleRate);

    static constexpr std::size_t ChunkFrames = 256;
    fluid_settings_t *FSettings;
    fluid_synth_t *FSynth;
    int FRate;
    int FKey = -1; // the key held down, -1 none
    float FLeft[ChunkFrames];
    float FRight[ChunkFrames];
};
