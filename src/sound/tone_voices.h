#pragma once

#include "sound/soft_voice.h"
#include "sound/square_voice.h"
#include "sound/voice_choice.h"

#include <cstddef>

class TPianoVoice;

// The voices one stream sounds through, as the scheduler renders them: the
// voice chosen when a note starts plays it, one that was playing before
// rings out beside it, and the volume is applied to the sum, following a
// change over a few ms so that it does not click. Without a choice to
// follow (or before a piano is loaded) it is the square voice at full
// volume, sample for sample. Audio side only: no allocation, no locks.
class TToneVoices {
public:
    static constexpr double VolumeRampSeconds = 0.01; // 0 to full volume, without a click

    explicit TToneVoices(int sampleRate);
    ~TToneVoices();
    TToneVoices(const TToneVoices &) = delete;
    TToneVoices &operator=(const TToneVoices &) = delete;

    // The choice to follow from now on (null: none); read again at each
    // note's start, and its volume at each Follow.
    void Follow(TVoiceChoice *choice);

    void Start(double hz);
    void Stop();
    // The lead of the voice a start at `hz` would sound in now.
    int Lead(double hz);
    // The voices' sum, before the volume.
    void Render(float *out, std::size_t frames);
    // The volume on `frames` samples that Render wrote.
    void ApplyVolume(float *out, std::size_t frames);

    bool Silent() const;
    // The square voice's ramp at a start and a stop, in frames.
    int RampFrames() const { return FSquare.RampFrames(); }
    // The voice the last note started in.
    TVoiceKind Sounding() const { return FSounding; }

private:
    TToneVoice &Choose();

    int FRate;
    TVoiceChoice *FChoice = nullptr;
    TSquareVoice FSquare;
    TSoftVoice FSoft;
    TPianoVoice *FPiano = nullptr; // taken from the choice
    TToneVoice *FCurrent;
    TVoiceKind FSounding = TVoiceKind::Square;
    float FGain = 1.0f;
    float FTargetGain = 1.0f;
    float FGainStep = 0.0f;
};
