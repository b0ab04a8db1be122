#include "sound/square_voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Residual of a band-limited step around a discontinuity at phase 0
// (polynomial BLEP): cancels the aliasing a naive edge would fold back.
double Blep(double t, double dt)
{
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

} // namespace

TSquareVoice::TSquareVoice(int sampleRate)
    : FRate(sampleRate)
    , FRamp(std::max(1, static_cast<int>(std::lround(RampSeconds * sampleRate))))
    , FGainStep(1.0f / static_cast<float>(FRamp))
{
}

void TSquareVoice::Start(double hz)
{
    if (Silent())
        FPhase = 0.0;
    // Above a quarter of the rate the edges of the band-limited step overlap;
    // such a tone is far above hearing anyway, so it sounds as silence.
    const double s = hz / FRate;
    FStep = (s > 0.0 && s < 0.25) ? s : 0.0;
    FTarget = 1.0f;
}

void TSquareVoice::Stop()
{
    FTarget = 0.0f;
}

void TSquareVoice::Render(float *out, std::size_t frames)
{
    for (std::size_t i = 0; i < frames; ++i) {
        if (Silent()) {
            std::memset(out + i, 0, (frames - i) * sizeof(float));
            return;
        }
        if (FGain < FTarget)
            FGain = std::min(FTarget, FGain + FGainStep);
        else if (FGain > FTarget)
            FGain = std::max(FTarget, FGain - FGainStep);

        float v = 0.0f;
        if (FStep > 0.0) {
            double half = FPhase + 0.5;
            if (half >= 1.0)
                half -= 1.0;
            const double naive = FPhase < 0.5 ? 1.0 : -1.0;
            v = static_cast<float>(naive + Blep(FPhase, FStep) - Blep(half, FStep));
            FPhase += FStep;
            if (FPhase >= 1.0)
                FPhase -= 1.0;
        }
        out[i] = Level * FGain * v;
    }
}
