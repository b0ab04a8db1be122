#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

// Measurements for voices that are not a square wave at one level: a
// struck note's onsets, a piano's fundamental, a loudness.
namespace voice {

constexpr std::size_t BlockFrames = 96; // 2 ms at 48 kHz: about a period of the lowest key

// The peak of each block of BlockFrames.
inline std::vector<float> envelope(const std::vector<float> &x, std::size_t from = 0, std::size_t to = 0)
{
    if (to == 0 || to > x.size())
        to = x.size();
    std::vector<float> out;
    for (std::size_t b = from; b + BlockFrames <= to; b += BlockFrames) {
        float peak = 0.0f;
        for (std::size_t i = b; i < b + BlockFrames; ++i)
            peak = std::max(peak, std::fabs(x[i]));
        out.push_back(peak);
    }
    return out;
}

// Frames where a note is struck: the envelope rises above `floor` and to
// more than 1.8 times its lowest of the 10 ms before (from silence, a
// restruck note's dip, or a piano's decay); one onset per 20 ms.
inline std::vector<std::size_t> onsets(const std::vector<float> &x, float floor = 0.02f)
{
    const std::vector<float> env = envelope(x);
    std::vector<std::size_t> out;
    for (std::size_t b = 0; b < env.size(); ++b) {
        float before = 0.0f;
        if (b >= 1) {
            before = env[b - 1];
            for (std::size_t k = b >= 5 ? b - 5 : 0; k < b; ++k)
                before = std::min(before, env[k]);
        }
        if (env[b] > floor && env[b] > 1.8f * before && (out.empty() || b * BlockFrames - out.back() >= 20 * 48)) {
            out.push_back(b * BlockFrames);
        }
    }
    return out;
}

// The frequency of the strongest component between `low` and `high` Hz in
// x[from, from + n), Hann-windowed, found to 0.05 %.
inline double peakHz(const std::vector<float> &x, std::size_t from, std::size_t n, int rate, double low, double high)
{
    n = std::min(n, x.size() - std::min(from, x.size()));
    auto power = [&](double hz) {
        double re = 0.0, im = 0.0;
        const double w = 2.0 * std::numbers::pi * hz / rate;
        for (std::size_t i = 0; i < n; ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n - 1));
            re += hann * x[from + i] * std::cos(w * double(i));
            im -= hann * x[from + i] * std::sin(w * double(i));
        }
        return re * re + im * im;
    };
    double best = low, bestPower = -1.0;
    for (double hz = low; hz <= high; hz *= 1.002) {
        const double p = power(hz);
        if (p > bestPower) {
            bestPower = p;
            best = hz;
        }
    }
    // and finer around it
    const double coarse = best;
    for (double hz = coarse / 1.002; hz <= coarse * 1.002; hz *= 1.0002) {
        const double p = power(hz);
        if (p > bestPower) {
            bestPower = p;
            best = hz;
        }
    }
    return best;
}

inline double rms(const std::vector<float> &x, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    to = std::min(to, x.size());
    for (std::size_t i = from; i < to; ++i)
        sum += double(x[i]) * x[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// The equal-tempered pitch of MIDI key `key`.
inline double keyHz(int key)
{
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

} // namespace voice
