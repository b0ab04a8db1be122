#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

// Synthetic singing for the note tracker: pure tones, a voice-like tone with
// harmonics and vibrato, breath-like noise and silence, one after another.
namespace SungSignal {

enum class TKind {
    Tone,
    Voice,
    Noise,
    Silence
};

struct TSegment {
    TKind Kind = TKind::Silence;
    double Hz = 0.0;
    int Ms = 0;
    double Db = -12.0; // the level, in dB of full scale
};

inline constexpr double KeyOneHz = 523.2511;

// Hertz of white key KEY (1 = C5 ... 10 = E6), OCTAVES up (down when less
// than 0), CENTS off.
inline double KeyHz(int key, int octaves = 0, double cents = 0.0)
{
    static constexpr int Semitones[11] = {0, 0, 2, 4, 5, 7, 9, 11, 12, 14, 16};
    return KeyOneHz * std::pow(2.0, (Semitones[key] + 12 * octaves + cents / 100.0) / 12.0);
}

// The samples of the segments at RATE, and where each segment starts.
struct TSignal {
    std::vector<float> Samples;
    std::vector<std::size_t> Starts;
};

inline TSignal Render(const std::vector<TSegment> &segments, unsigned rate, unsigned seed = 7)
{
    TSignal signal;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    constexpr double Tau = 2.0 * std::numbers::pi;
    // A tone or voice going straight into another goes on without a gap, as
    // a legato line does: same phase, no fade between.
    const auto sounding = [&](std::size_t i) {
        return i < segments.size() && (segments[i].Kind == TKind::Tone || segments[i].Kind == TKind::Voice);
    };
    double phase = 0.0;
    std::size_t total = 0;
    for (std::size_t s = 0; s < segments.size(); ++s) {
        const TSegment &segment = segments[s];
        signal.Starts.push_back(signal.Samples.size());
        const std::size_t frames = std::size_t(segment.Ms) * rate / 1000;
        const double amplitude = std::pow(10.0, segment.Db / 20.0);
        const bool fadeIn = !(s > 0 && sounding(s - 1));
        const bool fadeOut = !sounding(s + 1);
        for (std::size_t i = 0; i < frames; ++i, ++total) {
            const double t = double(total) / rate;
            // 10 ms in and out, as a voice starts and stops without a click.
            double edge = 1.0;
            if (fadeIn)
                edge = std::min(edge, double(i) / rate / 0.010);
            if (fadeOut)
                edge = std::min(edge, double(frames - i) / rate / 0.010);
            double value = 0.0;
            switch (segment.Kind) {
            case TKind::Tone:
                phase += Tau * segment.Hz / rate;
                value = std::sin(phase) * std::sqrt(2.0);
                break;
            case TKind::Voice: {
                // Vibrato of 30 cents either way at 5 Hz; harmonics falling off
                // as 1/n, as in a sung vowel.
                const double hz = segment.Hz * std::pow(2.0, 0.30 / 12.0 * std::sin(Tau * 5.0 * t));
                phase += Tau * hz / rate;
                for (int n = 1; n <= 8; ++n)
                    value += std::sin(n * phase) / n;
                value *= 0.9;
                break;
            }
            case TKind::Noise:
                value = uniform(random) * std::sqrt(3.0);
                break;
            case TKind::Silence:
                break;
            }
            signal.Samples.push_back(float(value * amplitude * edge));
        }
    }
    signal.Starts.push_back(signal.Samples.size());
    return signal;
}

} // namespace SungSignal
