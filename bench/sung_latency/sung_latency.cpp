// The note tracker's part of the microphone's latency: synthetic melodies
// fed in capture-sized blocks, from each note's onset in the signal to the
// press the tracker makes of it (the time of the last sample it needed), and
// what one hop of analysis costs. Prints figures; passes and fails nothing.

#include "listen/sung_note_tracker.h"
#include "sung_signal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

using namespace SungSignal;

namespace {
struct TFigures {
    std::vector<double> Ms;
    int Missed = 0;
    int Extra = 0;
    double HopUs = 0.0;
};

TFigures Measure(TKind kind, int octaves, unsigned rate, std::size_t block)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> key(1, 7);
    std::uniform_int_distribution<int> pause(60, 200);
    std::vector<TSegment> segments{{TKind::Silence, 0.0, 300}};
    std::vector<int> keys;
    for (int i = 0; i < 60; ++i) {
        keys.push_back(key(random));
        segments.push_back({kind, KeyHz(keys.back(), octaves), 320, -18.0});
        segments.push_back({TKind::Silence, 0.0, pause(random)});
    }
    const TSignal signal = Render(segments, rate);
    TSungNoteTracker tracker(rate, nullptr);
    TFigures figures;
    if (!tracker.Error().empty()) {
        std::fprintf(stderr, "sung_latency: %s\n", tracker.Error().c_str());
        return figures;
    }
    const auto began = std::chrono::steady_clock::now();
    std::vector<TSungPress> presses;
    for (std::size_t at = 0; at < signal.Samples.size(); at += block) {
        tracker.Feed(signal.Samples.data() + at, std::min(block, signal.Samples.size() - at),
                     std::int64_t(at) * 1'000'000'000 / rate);
        TSungPress press;
        while (tracker.PopPress(press))
            presses.push_back(press);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    figures.HopUs = seconds * 1e6 / (double(signal.Samples.size()) / tracker.HopFrames());

    // Each note's press is the first one heard between its onset and the
    // next note's.
    std::size_t next = 0;
    for (std::size_t n = 0; n < keys.size(); ++n) {
        const std::int64_t onsetNs = std::int64_t(signal.Starts[1 + 2 * n]) * 1'000'000'000 / rate;
        const std::int64_t endNs = std::int64_t(signal.Starts[3 + 2 * n]) * 1'000'000'000 / rate;
        bool found = false;
        while (next < presses.size() && presses[next].HeardNs < endNs) {
            if (!found && presses[next].HeardNs >= onsetNs && presses[next].Key == keys[n]) {
                figures.Ms.push_back((presses[next].HeardNs - onsetNs) / 1e6);
                found = true;
            } else {
                ++figures.Extra;
            }
            ++next;
        }
        figures.Missed += !found;
    }
    return figures;
}

void Print(const char *name, const TFigures &figures)
{
    if (figures.Ms.empty()) {
        std::printf("%-28s no press heard\n", name);
        return;
    }
    const double mean = std::accumulate(figures.Ms.begin(), figures.Ms.end(), 0.0) / figures.Ms.size();
    const auto [low, high] = std::minmax_element(figures.Ms.begin(), figures.Ms.end());
    std::printf("%-28s notes %3zu  mean %5.1f  min %5.1f  worst %5.1f ms  missed %d  extra %d  hop %5.1f us\n", name,
                figures.Ms.size(), mean, *low, *high, figures.Missed, figures.Extra, figures.HopUs);
}
} // namespace

int main()
{
    std::printf("onset of a sung note to its press, within the tracker (capture and wake-up not included)\n");
    // Times are the signal's own, so the block size changes what a hop
    // costs, not when a press is heard.
    std::printf("48000 Hz, blocks of 480 frames\n");
    Print("  clean tones", Measure(TKind::Tone, 0, 48000, 480));
    Print("  voice, vibrato", Measure(TKind::Voice, 0, 48000, 480));
    Print("  voice, an octave down", Measure(TKind::Voice, -1, 48000, 480));
    Print("  voice, two octaves down", Measure(TKind::Voice, -2, 48000, 480));
    std::printf("44100 Hz, blocks of 441 frames\n");
    Print("  voice, an octave down", Measure(TKind::Voice, -1, 44100, 441));
    std::printf("16000 Hz, blocks of 160 frames\n");
    Print("  voice, an octave down", Measure(TKind::Voice, -1, 16000, 160));
    return 0;
}
