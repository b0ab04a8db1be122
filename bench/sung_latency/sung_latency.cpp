// The microphone's latency. Without arguments, the note tracker's part:
// synthetic melodies fed in capture-sized blocks, from each note's onset in
// the signal to the press the tracker makes of it (the time of the last
// sample it needed), and what one hop of analysis costs.
//   sung_latency servers
// The whole way through private servers: a synthetic voice played into a
// null sink whose monitor is the default source, from the moment each
// note's onset is played (the player's own timing) to the moment its press
// is taken on our side, as the UI thread would; on PipeWire natively, with
// the PulseAudio client on PipeWire's PulseAudio service, and on PulseAudio.
// Prints figures; passes and fails nothing.

#include "listen/capture_microphone.h"
#include "listen/sung_note_tracker.h"
#include "private_servers.h"
#include "sung_signal.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace SungSignal;

namespace {
struct TFigures {
    std::vector<double> Ms;
    int Missed = 0;
    int Extra = 0;
    double HopUs = 0.0;
};

// A melody of NOTES random keys, 320 ms each with pauses between, after
// 300 ms of silence: segment 1 + 2n is note n.
TSignal Melody(TKind kind, int octaves, unsigned rate, int notes, std::vector<int> &keys)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> key(1, 7);
    std::uniform_int_distribution<int> pause(60, 200);
    std::vector<TSegment> segments{{TKind::Silence, 0.0, 300}};
    for (int i = 0; i < notes; ++i) {
        keys.push_back(key(random));
        segments.push_back({kind, KeyHz(keys.back(), octaves), 320, -18.0});
        segments.push_back({TKind::Silence, 0.0, pause(random)});
    }
    segments.push_back({TKind::Silence, 0.0, 500});
    return Render(segments, rate);
}

// Each note's press is the first one of its key between its onset and the
// next note's; AT(press) is when it counts, ONSETNS(n) when note n began.
template <typename TAt, typename TOnset>
void Match(TFigures &figures, const std::vector<int> &keys, const std::vector<TSungPress> &presses, TAt at, TOnset onsetNs)
{
    std::size_t next = 0;
    for (std::size_t n = 0; n < keys.size(); ++n) {
        const std::int64_t beginNs = onsetNs(n);
        const std::int64_t endNs = n + 1 < keys.size() ? onsetNs(n + 1) : INT64_MAX;
        bool found = false;
        while (next < presses.size() && at(presses[next]) < endNs) {
            if (!found && at(presses[next]) >= beginNs && presses[next].Key == keys[n]) {
                figures.Ms.push_back((at(presses[next]) - beginNs) / 1e6);
                found = true;
            } else {
                ++figures.Extra;
            }
            ++next;
        }
        figures.Missed += !found;
    }
}

TFigures Measure(TKind kind, int octaves, unsigned rate, std::size_t block)
{
    std::vector<int> keys;
    const TSignal signal = Melody(kind, octaves, rate, 60, keys);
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

    Match(
        figures, keys, presses, [](const TSungPress &p) { return p.HeardNs; },
        [&](std::size_t n) { return std::int64_t(signal.Starts[1 + 2 * n]) * 1'000'000'000 / rate; });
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
    std::printf("%-28s notes %3zu  mean %5.1f  min %5.1f  worst %5.1f ms  missed %d  extra %d", name, figures.Ms.size(),
                mean, *low, *high, figures.Missed, figures.Extra);
    if (figures.HopUs > 0.0)
        std::printf("  hop %5.1f us", figures.HopUs);
    std::printf("\n");
}
std::int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Plays SIGNAL into the sink "mic" of the server PULSE_SERVER names, and
// says when each of its frames ONSETS was played, on the steady clock: the
// latency the server reports for what was written, back from the moment it
// was written. A null sink's monitor may hear a frame before it counts as
// played, as early as when it was written: WRITTENNS, the earliest bound.
bool Play(const TSignal &signal, const std::vector<std::size_t> &onsets, std::vector<std::int64_t> &playedNs,
          std::vector<std::int64_t> &writtenNs)
{
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, 48000, 1};
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = 960 * sizeof(float);
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = std::uint32_t(-1);
    attr.fragsize = std::uint32_t(-1);
    int error = 0;
    pa_simple *player = pa_simple_new(nullptr, "sung_latency", PA_STREAM_PLAYBACK, "mic", "voice", &spec, nullptr, &attr, &error);
    if (!player) {
        std::fprintf(stderr, "sung_latency: no player: %s\n", pa_strerror(error));
        return false;
    }
    constexpr std::size_t Chunk = 240;
    std::size_t onset = 0;
    for (std::size_t at = 0; at < signal.Samples.size(); at += Chunk) {
        const std::size_t n = std::min(Chunk, signal.Samples.size() - at);
        if (pa_simple_write(player, signal.Samples.data() + at, n * sizeof(float), &error) < 0)
            break;
        const pa_usec_t latency = pa_simple_get_latency(player, &error);
        const std::int64_t nowNs = SteadyNs();
        const std::size_t end = at + n;
        for (; onset < onsets.size() && onsets[onset] < end; ++onset) {
            playedNs.push_back(nowNs + std::int64_t(latency) * 1000 - std::int64_t(end - onsets[onset]) * 1'000'000'000 / 48000);
            writtenNs.push_back(nowNs);
        }
    }
    pa_simple_drain(player, &error);
    pa_simple_free(player);
    return playedNs.size() == onsets.size();
}

struct TServer {
    const char *Name;
    TSoundBackend Backend;
    bool PipeWire;
};

// From a note's onset, as played into the source, to the moment its press
// is taken from the microphone.
void MeasureLive(const TServer &server, TKind kind, int octaves, const char *name)
{
    TMicrophone::TOptions options;
    options.Backend = server.Backend;
    TMicrophone mic(options);
    mic.Open();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (mic.State() != TMicrophoneState::Listening && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (mic.State() != TMicrophoneState::Listening) {
        std::printf("%-15s %-24s the microphone does not listen: %s\n", server.Name, name, mic.Reason().c_str());
        return;
    }
    std::vector<int> keys;
    const TSignal signal = Melody(kind, octaves, 48000, 40, keys);
    std::vector<std::size_t> onsets;
    for (std::size_t n = 0; n < keys.size(); ++n)
        onsets.push_back(signal.Starts[1 + 2 * n]);
    std::vector<std::int64_t> playedNs, writtenNs;
    std::atomic<bool> done{false};
    bool played = false;
    std::thread player([&] {
        played = Play(signal, onsets, playedNs, writtenNs);
        done.store(true);
    });
    std::vector<TSungPress> presses; // HeardNs: when it was taken
    pollfd wait{mic.PressFd(), POLLIN, 0};
    std::int64_t quietUntil = INT64_MAX;
    while (SteadyNs() < quietUntil) {
        ::poll(&wait, 1, 20);
        TSungPress press;
        while (mic.PopPress(press)) {
            press.HeardNs = SteadyNs();
            presses.push_back(press);
        }
        if (done.load() && quietUntil == INT64_MAX)
            quietUntil = SteadyNs() + 1'000'000'000;
    }
    player.join();
    if (!played) {
        std::printf("%-15s %-24s the voice could not be played\n", server.Name, name);
        return;
    }
    const auto taken = [](const TSungPress &p) { return p.HeardNs; };
    TFigures fromPlayed, fromWritten;
    Match(fromPlayed, keys, presses, taken, [&](std::size_t n) { return playedNs[n]; });
    Match(fromWritten, keys, presses, taken, [&](std::size_t n) { return writtenNs[n]; });
    char label[96];
    std::snprintf(label, sizeof label, "%-15s %-22s played", server.Name, name);
    Print(label, fromPlayed);
    std::snprintf(label, sizeof label, "%-15s %-22s written", server.Name, name);
    Print(label, fromWritten);
}

int Live()
{
    const TServer servers[] = {
        {"pipewire", TSoundBackend::PipeWire, true},
        {"pulse@pipewire", TSoundBackend::Pulse, true},
        {"pulseaudio", TSoundBackend::Pulse, false},
    };
    std::printf("onset of a sung note, as played into the default source, to its press taken from the microphone\n");
    std::printf("through private servers, 40 notes each; from when the server says the onset played, and (the\n"
                "upper bound) from when it was handed to the server\n");
    for (const TServer &server : servers) {
        QTemporaryDir dir; // the server stops, and its folder goes, at the end of its turn
        std::unique_ptr<TPrivateServer> started;
        if (server.PipeWire)
            started = std::make_unique<TPrivatePipeWire>(dir.path());
        else
            started = std::make_unique<TPrivatePulse>(dir.path());
        // The microphone: a null sink whose monitor is the default source.
        if (!started->Start()) {
            std::printf("%-15s could not start the private server\n", server.Name);
            continue;
        }
        started->UseIt();
        if (std::system("pactl load-module module-null-sink sink_name=mic format=float32le rate=48000 channels=1 >/dev/null") != 0
            || std::system("pactl set-default-source mic.monitor") != 0) {
            std::printf("%-15s could not make the microphone's source\n", server.Name);
        } else {
            MeasureLive(server, TKind::Voice, 0, "voice, vibrato");
            MeasureLive(server, TKind::Voice, -1, "voice, an octave down");
        }
        std::fflush(stdout);
    }
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::string(argv[1]) == "servers") {
        QCoreApplication app(argc, argv); // for the private servers' scripts
        return Live();
    }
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
