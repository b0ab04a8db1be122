#pragma once

#include "sound/tone_voice.h"

#include <fluidsynth/types.h>

#include <array>
#include <cstddef>
#include <cstdint>

// A piano from a SoundFont, through FluidSynth: every start strikes the
// key nearest the pitch, every stop releases it, and the SoundFont's
// release rings on. Made ready by LoadPiano on another thread, then driven
// only from the audio side, one thread at a time: the synthesizer is made
// without its locks, and rendering allocates nothing.
//
// FluidSynth takes a key down or up only at the start of one of its
// blocks, up to a block late; so each begins a fresh block on its own frame.
class TPianoVoice final : public TToneVoice {
public:
    static constexpr int Velocity = 100;
    static constexpr int Channel = 0;
    static constexpr int BlockFrames = 64; // FluidSynth's own block
    // A strike is heard once it reaches this part of its peak (-28 dB).
    static constexpr float OnsetPart = 0.04f;

    ~TPianoVoice() override;
    TPianoVoice(const TPianoVoice &) = delete;
    TPianoVoice &operator=(const TPianoVoice &) = delete;

    void Start(double hz) override;
    void Stop() override;
    void Render(float *out, std::size_t frames) override;
    bool Silent() const override;
    int Lead(double hz) const override;

    int SampleRate() const { return FRate; }
    // The MIDI key nearest `hz` (69 is A at 440 Hz); the game's notes lie
    // within a few cents of a key.
    static int KeyFor(double hz);

private:
    friend class TPianoMaker;
    TPianoVoice(fluid_settings_t *settings, fluid_synth_t *synth, int sampleRate);
    static constexpr int MeasuredBlocks = 32; // of a strike, for its lead
    void MeasureLeads();
    void NextBlock();
    void BeginBlock();

    fluid_settings_t *FSettings;
    fluid_synth_t *FSynth;
    int FRate;
    int FKey = -1;                           // the key held down, -1 none
    std::array<std::uint16_t, 128> FLeads{}; // frames from a strike to its onset, by key

    float FLeft[BlockFrames];
    float FRight[BlockFrames];
    float FBlock[BlockFrames];  // the synthesizer's last block, one channel
    int FGiven = BlockFrames;   // frames of it given out
    float FFading[BlockFrames]; // what was left of it at a key's change
    int FFadeFrames = 0;        // its length
    int FFaded = 0;             // frames of it faded out so far
};
