#pragma once

#include "sound/tone_voice.h"

#include <cstddef>

// A band-limited square wave with a short linear ramp at every start and
// stop. A start while it sounds changes its pitch without a break, so two
// notes back to back sound as one unbroken tone.
class TSquareVoice final : public TToneVoice {
public:
    static constexpr float Level = 0.25f;         // peak amplitude, -12 dBFS
    static constexpr double RampSeconds = 0.0015; // long enough not to click

    explicit TSquareVoice(int sampleRate);

    // Starts a tone, or changes the pitch of a sounding one without a break
    // in the wave.
    void Start(double hz) override;
    void Stop() override;
    void Render(float *out, std::size_t frames) override;

    bool Silent() const override { return FGain == 0.0f && FTarget == 0.0f; }
    int SampleRate() const { return FRate; }
    int RampFrames() const { return FRamp; }

private:
    int FRate;
    int FRamp;
    float FGainStep;
    double FPhase = 0.0; // 0..1, rising edge at 0, falling edge at 0.5
    double FStep = 0.0;  // phase increment per frame; 0 when inaudible
    float FGain = 0.0f;
    float FTarget = 0.0f;
};
