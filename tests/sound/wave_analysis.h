#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

// Measurements on rendered or recorded samples, shared by the sound tests
// and the latency benchmark.
namespace wave {

// Times (in frames, interpolated) where the wave rises through zero.
inline std::vector<double> risingCrossings(const float *x, std::size_t n, std::size_t from = 0)
{
    std::vector<double> out;
    for (std::size_t i = from + 1; i < n; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            out.push_back(double(i - 1) + double(x[i - 1]) / double(x[i - 1] - x[i]));
    return out;
}

// Mean frequency over all whole periods, in cycles per frame.
inline double cyclesPerFrame(const std::vector<double> &rises)
{
    if (rises.size() < 2)
        return 0.0;
    return double(rises.size() - 1) / (rises.back() - rises.front());
}

struct Note {
    std::size_t begin; // frames
    std::size_t end;
    double hz;
};

// Splits a recording into notes: runs of sound, cut further wherever the
// period changes by more than 2 %. A square wave at a fixed level stays far
// from zero except at its edges, so "sounding" is a 1 ms peak above `floor`.
inline std::vector<Note> notes(const std::vector<float> &x, int rate, float floor = 0.02f)
{
    const std::size_t window = std::size_t(rate) / 1000;
    std::vector<bool> loud(x.size(), false);
    std::size_t lastLoud = 0;
    bool any = false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (std::fabs(x[i]) > floor) {
            lastLoud = i;
            any = true;
        }
        loud[i] = any && i - lastLoud < window;
    }
    std::vector<Note> out;
    std::size_t i = 0;
    while (i < x.size()) {
        if (!loud[i]) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < x.size() && loud[j])
            ++j;
        const std::vector<double> rises = risingCrossings(x.data(), j, i);
        // Cut the run where the period settles at another value (a pitch
        // change leaves one period in between); the ramps at either end
        // only disturb the first and last period.
        std::vector<double> period;
        for (std::size_t k = 1; k < rises.size(); ++k)
            period.push_back(rises[k] - rises[k - 1]);
        auto differs = [](double a, double b) { return std::fabs(a - b) > 0.03 * b; };
        std::size_t segStart = i, first = 0;
        double ref = period.size() > 1 ? period[1] : 0.0;
        // The pitch is the median period's: a recording that lost a piece
        // of a note (a capture that fell behind on a busy machine) splices
        // two periods into one, which pulls a mean off the note's pitch.
        auto close = [&](std::size_t endFrame, std::size_t last) {
            std::vector<double> inner;
            for (std::size_t k = first + 1; k + 1 < last; ++k)
                inner.push_back(period[k]);
            // A graph at 44.1 kHz resampled the square wave's edges, and
            // its filter rings near 20 kHz past a note's last full period:
            // no note, and too few samples a period to measure one.
            if (inner.empty() || endFrame <= segStart)
                return;
            const auto middle = inner.begin() + std::ptrdiff_t(inner.size() / 2);
            std::nth_element(inner.begin(), middle, inner.end());
            if (*middle < 4.0)
                return;
            out.push_back({segStart, endFrame, rate / *middle});
        };
        for (std::size_t k = 2; k + 3 < period.size(); ++k) {
            if (differs(period[k], ref) && differs(period[k + 1], ref) && !differs(period[k + 2], period[k + 1])) {
                close(std::size_t(rises[k + 1]), k);
                segStart = std::size_t(rises[k + 1]);
                first = k + 1;
                ref = period[k + 2];
                k += 2;
            }
        }
        close(j - window, period.size());
        i = j;
    }
    return out;
}

// Silences what is below `gate`: a resampler leaves a trace of noise in
// the silences, whose zero crossings would read as notes of their own.
inline std::vector<float> gated(std::vector<float> x, float gate = 1e-3f)
{
    for (float &v : x)
        if (std::fabs(v) < gate)
            v = 0.0f;
    return x;
}

// A dropout (the server ran dry for a moment on a loaded machine) splits a
// note into two runs of one pitch; joins them back so that the notes asked
// for can be counted. Returns how many were joined.
inline std::size_t joinDropouts(std::vector<Note> &notes, int rate, double maxGapMs = 25.0)
{
    std::size_t joined = 0;
    for (std::size_t k = 1; k < notes.size();) {
        Note &a = notes[k - 1];
        const Note &b = notes[k];
        const double gapMs = (double(b.begin) - double(a.end)) * 1000.0 / rate;
        if (gapMs <= maxGapMs && std::fabs(a.hz - b.hz) < 0.005 * a.hz) {
            a.end = b.end;
            notes.erase(notes.begin() + std::ptrdiff_t(k));
            ++joined;
        } else {
            ++k;
        }
    }
    return joined;
}

} // namespace wave
