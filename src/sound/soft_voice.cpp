/*
 * Renders one note at a time as a sine with two overtones, its gain driven by a small state
 * machine. Start and Stop only pick the stage and the size of the fall; Render moves the gain
 * frame by frame and makes the changes that depend on it. A note struck over a sounding one waits
 * in the FNext fields until the choke reaches silence, so pitch never jumps while audible.
 */
#include "sound/soft_voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

int Frames(double seconds, int rate)
{
    // At 48000 Hz, 0.005 s gives 240 frames. At least 1, since the gain steps divide by this.
    return std::max(1, static_cast<int>(std::lround(seconds * rate)));
}

} // namespace

TSoftVoice::TSoftVoice(int sampleRate)
    : FRate(sampleRate)
    , FAttack(Frames(AttackSeconds, sampleRate))
    , FRelease(Frames(ReleaseSeconds, sampleRate))
    , FChoke(Frames(ChokeSeconds, sampleRate))
{
}

void TSoftVoice::Tune(double hz)
{
    // A partial at or above 0.45 of the rate is left out rather than
    // folded back; a fundamental there sounds as silence.
    const double s = hz / FRate;
    FNextStep = (s > 0.0 && s < 0.45) ? s : 0.0;
    // At 48000 Hz the limit is 21600 Hz: a note of 8000 Hz keeps its second partial at 16000 and
    // loses its third at 24000.
    FNextWeight2 = 2 * s < 0.45 ? Second : 0.0f;
    FNextWeight3 = 3 * s < 0.45 ? Third : 0.0f;
}

void TSoftVoice::Start(double hz)
{
    Tune(hz);
    if (FStage == TStage::Idle) {
        FStage = TStage::Attack;
        FPhase = 0.0;
        FStep = FNextStep;
        FWeight2 = FNextWeight2;
        FWeight3 = FNextWeight3;
        return;
    }
    // Struck again: the sounding note falls to silence first.
    FStage = TStage::Choke;
    // The step is for a fall from full gain, so a note at half gain is silent in half the time.
    FFall = 1.0f / static_cast<float>(FChoke);
}

void TSoftVoice::Stop()
{
    if (FStage == TStage::Idle || FStage == TStage::Release)
        return;
    // Stopping during a choke lands here too: the waiting note is then never sounded, as Release
    // ends in Idle.
    FStage = TStage::Release;
    FFall = 1.0f / static_cast<float>(FRelease);
}

void TSoftVoice::Render(float *out, std::size_t frames)
{
    const float rise = 1.0f / static_cast<float>(FAttack);
    for (std::size_t i = 0; i < frames; ++i) {
        switch (FStage) {
        case TStage::Idle:
            std::memset(out + i, 0, (frames - i) * sizeof(float));
            return;
        case TStage::Attack:
            FGain = std::min(1.0f, FGain + rise);
            // The exact comparison holds because min returns 1.0f itself; max does the same for
            // 0.0f below.
            if (FGain == 1.0f)
                FStage = TStage::Hold;
            break;
        case TStage::Hold:
            break;
        case TStage::Release:
        case TStage::Choke:
            FGain = std::max(0.0f, FGain - FFall);
            break;
        }
        const double angle = 2.0 * std::numbers::pi * FPhase;
        const float s1 = static_cast<float>(std::sin(angle));
        const float c1 = static_cast<float>(std::cos(angle));
        // sin 2a and sin 3a from sin a and cos a
        const float s2 = 2.0f * s1 * c1;
        const float s3 = s1 * (3.0f - 4.0f * s1 * s1);
        out[i] = FStep > 0.0 ? Level * FGain * (s1 + FWeight2 * s2 + FWeight3 * s3) : 0.0f;
        FPhase += FStep;
        // One subtraction is enough, as the step stays below 0.45.
        if (FPhase >= 1.0)
            FPhase -= 1.0;
        if (FGain == 0.0f && (FStage == TStage::Release || FStage == TStage::Choke)) {
            if (FStage == TStage::Release) {
                FStage = TStage::Idle;
            } else {
                // The struck note begins where the last one ended: in silence.
                FStage = TStage::Attack;
                FPhase = 0.0;
                FStep = FNextStep;
                FWeight2 = FNextWeight2;
                FWeight3 = FNextWeight3;
            }
        }
    }
}
