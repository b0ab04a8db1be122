#pragma once

#include "sound/tone_voice.h"

#include <cstddef>

// A soft tone: a sine with two weak overtones, well below the Nyquist
// frequency for every key, under a short attack and release. It is struck
// per note: a start while a note still sounds first takes that one down to
// silence over a few ms and then attacks afresh, so a repeated note is
// heard as two.
class TSoftVoice final : public TToneVoice {
public:
    static constexpr float Level = 0.25f; // the fundamental's peak, as loud as the square voice
    static constexpr float Second = 0.2f; // the overtones, relative to the fundamental
    static constexpr float Third = 0.06f;
    static constexpr double AttackSeconds = 0.005;
    static constexpr double ReleaseSeconds = 0.03;
    static constexpr double ChokeSeconds = 0.005; // a note struck again first falls this long

    explicit TSoftVoice(int sampleRate);

    void Start(double hz) override;
    void Stop() override;
    void Render(float *out, std::size_t frames) override;
    bool Silent() const override { return FStage == TStage::Idle; }

    int SampleRate() const { return FRate; }
    int AttackFrames() const { return FAttack; }
    int ReleaseFrames() const { return FRelease; }
    int ChokeFrames() const { return FChoke; }

private:
    enum class TStage {
        Idle,
        Attack,
        Hold,
        Release,
        Choke
    };
    void Tune(double hz);

    int FRate;
    int FAttack, FRelease, FChoke;
    TStage FStage = TStage::Idle;
    float FGain = 0.0f;
    float FFall = 0.0f;     // gain step of the release or choke under way
    double FPhase = 0.0;    // 0..1
    double FStep = 0.0;     // phase increment per frame; 0 when inaudible
    double FNextStep = 0.0; // the note that follows a choke
    float FWeight2 = 0.0f;  // the overtones' weights at this pitch: 0 where they would alias
    float FWeight3 = 0.0f;
    float FNextWeight2 = 0.0f;
    float FNextWeight3 = 0.0f;
};
