// Figures for the instrument's voices: the audio side's time per 128-frame
// cycle (PipeWire's quantum) rendering each voice through the scheduler,
// the piano with notes struck faster than its release dies away, paced as
// a server's cycles are; and the piano's load time for each SoundFont.
// Also counts the allocations made while rendering (none are allowed there),
// each voice's own rise: from a note's start to its first sample at an
// onset level, as a benchmark that listens for onsets at that level sees it;
// and, through the scheduler, which strikes a slow voice early by its lead,
// from the frame a note is due at to that sample.
// Prints figures; passes or fails nothing.
//   voices [SECONDS=10] [SOUNDFONT...]   default: TimGM6mb and FluidR3_GM
#include "sound/piano_loader.h"
#include "sound/soft_voice.h"
#include "sound/square_voice.h"
#include "sound/tone_scheduler.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Every allocation of the process, FluidSynth's too, passes here: the
// program's own definitions come before the C library's.
extern "C" void *__libc_malloc(std::size_t);
extern "C" void *__libc_calloc(std::size_t, std::size_t);
extern "C" void *__libc_realloc(void *, std::size_t);
namespace {
thread_local bool Counting = false;
thread_local long Allocations = 0;
} // namespace
extern "C" void *malloc(std::size_t n)
{
    Allocations += Counting;
    return __libc_malloc(n);
}
extern "C" void *calloc(std::size_t n, std::size_t size)
{
    Allocations += Counting;
    return __libc_calloc(n, size);
}
extern "C" void *realloc(void *p, std::size_t n)
{
    Allocations += Counting;
    return __libc_realloc(p, n);
}

namespace {

constexpr int Rate = 48000;
constexpr int Cycle = 128;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct TTimes {
    double Mean = 0, P99 = 0, Worst = 0;
    long Allocations = 0;
};

TTimes Summarise(std::vector<double> ms)
{
    TTimes t;
    if (ms.empty())
        return t;
    for (double v : ms)
        t.Mean += v;
    t.Mean /= double(ms.size());
    std::sort(ms.begin(), ms.end());
    t.P99 = ms[ms.size() * 99 / 100];
    t.Worst = ms.back();
    return t;
}

// A melody of the game's keys, a note every 150 ms and each held 120 ms,
// rendered in cycles paced at the stream's rate: the time of each render.
TTimes RenderCycles(TVoiceChoice &choice, int seconds)
{
    static constexpr std::uint16_t Keys[] = {523, 587, 659, 698, 784, 880, 988, 1047, 1175, 1319};
    TToneEventQueue queue;
    TToneScheduler scheduler(queue, Rate, 0);
    const std::int64_t origin = 1'000'000'000;
    constexpr std::int64_t Step = 150'000'000;
    const int notes = seconds * 1000 / 150;
    std::vector<float> out(Cycle);
    std::vector<double> times;
    const Clock::time_point start = Clock::now();
    int posted = 0;
    for (std::int64_t frame = 0; frame < std::int64_t(seconds) * Rate; frame += Cycle) {
        // the UI thread's posts, a note ahead; the queue holds few at a time
        const std::int64_t nowNs = origin + frame * 1'000'000'000 / Rate;
        while (posted < notes && origin + posted * Step <= nowNs + Step) {
            queue.Push({origin + posted * Step, Keys[(posted * 7) % 10]});
            queue.Push({origin + posted * Step + 120'000'000, 0});
            ++posted;
        }
        std::this_thread::sleep_until(start + std::chrono::nanoseconds(frame * 1'000'000'000 / Rate));
        const Clock::time_point t0 = Clock::now();
        Counting = true;
        scheduler.Render(out.data(), Cycle, origin, nowNs, &choice);
        Counting = false;
        times.push_back(Ms(Clock::now() - t0));
    }
    TTimes t = Summarise(times);
    t.Allocations = std::exchange(Allocations, 0);
    return t;
}

// Milliseconds from Start() to the first sample whose size reaches each
// level, over the game's ten keys from a voice at rest: mean and worst.
void PrintRise(const char *name, TToneVoice &voice)
{
    constexpr float Levels[] = {0.01f, 1e-4f};
    constexpr double Keys[] = {523.25, 587.33, 659.26, 698.46, 783.99, 880.00, 987.77, 1046.50, 1174.66, 1318.51};
    std::printf("  %-22s", name);
    for (const float level : Levels) {
        double sum = 0, worst = 0;
        int heard = 0;
        for (const double hz : Keys) {
            std::vector<float> out(Rate / 10);
            voice.Start(hz);
            voice.Render(out.data(), out.size());
            voice.Stop();
            std::vector<float> tail(Rate);
            voice.Render(tail.data(), tail.size()); // rings out before the next key
            const auto at = std::find_if(out.begin(), out.end(), [&](float x) { return std::abs(x) >= level; });
            if (at == out.end())
                continue;
            const double ms = 1000.0 * double(at - out.begin()) / Rate;
            sum += ms;
            worst = std::max(worst, ms);
            ++heard;
        }
        if (heard)
            std::printf("  at %g: mean %.2f ms, worst %.2f ms (%d of 10)", level, sum / heard, worst, heard);
        else
            std::printf("  at %g: never reached", level);
    }
    std::printf("\n");
}

// Through the scheduler, in 128-frame cycles: from the frame each of the
// game's keys is due at, after a second of silence and at each sixteenth of
// FluidSynth's 64-frame block, to its first sample at the onset level; with
// events at hand long before, or `roomFrames` before their frames.
void PrintHeard(const char *name, TVoiceChoice &choice, int roomFrames = TToneScheduler::AllTheRoom)
{
    constexpr float Level = 0.01f;
    constexpr std::uint16_t Keys[] = {523, 587, 659, 698, 784, 880, 988, 1047, 1175, 1319};
    TToneEventQueue queue;
    TToneScheduler scheduler(queue, Rate, 0, true, roomFrames);
    const std::int64_t origin = 1'000'000'000;
    std::vector<std::int64_t> due;
    for (int k = 0; k < 40; ++k) {
        const std::int64_t frame = std::int64_t(k + 1) * Rate + (k % 16) * 4;
        due.push_back(frame);
        const std::int64_t at = origin + frame * 1'000'000'000 / Rate;
        queue.Push({at, Keys[k % 10]});
        queue.Push({at + 100'000'000, 0});
    }
    std::vector<float> out(std::size_t(due.size() + 2) * Rate);
    for (std::size_t at = 0; at < out.size(); at += Cycle)
        scheduler.Render(out.data() + at, Cycle, origin, origin + std::int64_t(at) * 1'000'000'000 / Rate, &choice);
    std::vector<double> late;
    for (const std::int64_t frame : due) {
        const auto from = out.begin() + frame - Rate / 100;
        const auto at = std::find_if(from, from + Rate / 10, [&](float x) { return std::abs(x) >= Level; });
        if (at != from + Rate / 10)
            late.push_back(1000.0 * double((at - out.begin()) - frame) / Rate);
    }
    if (late.empty()) {
        std::printf("  %-22s never heard\n", name);
        return;
    }
    const auto [least, most] = std::minmax_element(late.begin(), late.end());
    double sum = 0;
    for (double v : late)
        sum += v;
    std::printf("  %-22s  at %g: mean %+.3f ms, min %+.3f, worst %+.3f, p-p %.3f ms (%zu of %zu)\n", name, Level, sum / double(late.size()), *least,
                *most, *most - *least, late.size(), due.size());
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::vector<std::string> fonts;
    for (int i = 2; i < argc; ++i)
        fonts.push_back(argv[i]);
    if (fonts.empty())
        fonts = {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"};

    const double cycleMs = 1000.0 * Cycle / Rate;
    std::printf("audio side per %d-frame cycle (%.2f ms), %d s of a note every 150 ms:\n", Cycle, cycleMs, seconds);
    for (TVoiceKind kind : {TVoiceKind::Square, TVoiceKind::Soft}) {
        TVoiceChoice choice;
        choice.SetKind(kind);
        const TTimes t = RenderCycles(choice, seconds);
        std::printf("  %-6s                 mean %.4f ms  p99 %.4f ms  worst %.4f ms (%.1f %% of the cycle), %ld allocations\n",
                    kind == TVoiceKind::Square ? "square" : "soft", t.Mean, t.P99, t.Worst, 100.0 * t.Worst / cycleMs, t.Allocations);
    }

    std::printf("piano load (warm page cache; the first includes opening FluidSynth):\n");
    for (const std::string &font : fonts) {
        std::vector<double> loads;
        std::unique_ptr<TPianoVoice> piano;
        for (int run = 0; run < 5; ++run) {
            TLoadProgress progress;
            const Clock::time_point t0 = Clock::now();
            TPianoLoad load = LoadPiano(font, Rate, progress);
            loads.push_back(Ms(Clock::now() - t0));
            if (!load.Piano) {
                std::printf("  %s: %s\n", font.c_str(), load.Reason.c_str());
                break;
            }
            piano = std::move(load.Piano);
        }
        if (!piano)
            continue;
        std::vector<double> rest(loads.begin() + 1, loads.end());
        std::sort(rest.begin(), rest.end());
        std::printf("  %s: first %.0f ms, then median %.0f ms, best %.0f ms\n", font.c_str(), loads[0], rest[rest.size() / 2], rest[0]);

        TVoiceChoice choice;
        choice.SetKind(TVoiceKind::Piano);
        choice.OfferPiano(piano.get());
        const TTimes t = RenderCycles(choice, seconds);
        std::printf("  piano, %-15s mean %.4f ms  p99 %.4f ms  worst %.4f ms (%.1f %% of the cycle), %ld allocations\n",
                    font.substr(font.rfind('/') + 1).c_str(), t.Mean, t.P99, t.Worst, 100.0 * t.Worst / cycleMs, t.Allocations);
        const std::string name = "piano, " + font.substr(font.rfind('/') + 1);
        PrintHeard((name + ", due").c_str(), choice);
        // the room PipeWire's device keeps: 1 ms
        PrintHeard((name + ", 1 ms room").c_str(), choice, Rate / 1000);
        choice.OfferPiano(nullptr);
        PrintRise(name.c_str(), *piano);
    }
    std::printf("each voice's rise, from a note's start to its first sample at the level:\n");
    TSquareVoice square(Rate);
    PrintRise("square", square);
    TSoftVoice soft(Rate);
    PrintRise("soft", soft);
    std::printf("\"due\": through the scheduler, from the frame a note is due at to its first sample at the level:\n");
    for (TVoiceKind kind : {TVoiceKind::Square, TVoiceKind::Soft}) {
        TVoiceChoice choice;
        choice.SetKind(kind);
        PrintHeard(kind == TVoiceKind::Square ? "square, due" : "soft, due", choice);
    }
    return 0;
}
