#include "sound/square_voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Residual of a band-limited step around a discontinuity at phase 0
// (polynomial BLEP): cancels the aliasing a naive edge would fold back.
double blep(double t, double dt)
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
    : rate(sampleRate)
    , ramp(std::max(1, static_cast<int>(std::lround(RampSeconds * sampleRate))))
    , gainStep(1.0f / static_cast<float>(ramp))
{
}

void TSquareVoice::start(double hz)
{
    if (silent())
        phase = 0.0;
    // Above a quarter of the rate the edges of the band-limited step overlap;
    // such a tone is far above hearing anyway, so it sounds as silence.
    const double s = hz / rate;
    step = (s > 0.0 && s < 0.25) ? s : 0.0;
    target = 1.0f;
}

void TSquareVoice::stop()
{
    target = 0.0f;
}

void TSquareVoice::render(float *out, std::size_t frames)
{
    for (std::size_t i = 0; i < frames; ++i) {
        if (silent()) {
            std::memset(out + i, 0, (frames - i) * sizeof(float));
            return;
        }
        if (gain < target)
            gain = std::min(target, gain + gainStep);
        else if (gain > target)
            gain = std::max(target, gain - gainStep);

        float v = 0.0f;
        if (step > 0.0) {
            double half = phase + 0.5;
            if (half >= 1.0)
                half -= 1.0;
            const double naive = phase < 0.5 ? 1.0 : -1.0;
            v = static_cast<float>(naive + blep(phase, step) - blep(half, step));
            phase += step;
            if (phase >= 1.0)
                phase -= 1.0;
        }
        out[i] = Level * gain * v;
    }
}
