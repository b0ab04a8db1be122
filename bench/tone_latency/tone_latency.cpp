// Figures for the tone output through a private PulseAudio server: delay from
// StartTone to the first sample at the server's monitor, onset jitter with
// and without scheduling, dropouts, and the program's CPU while silent and
// while sounding. Prints figures; passes or fails nothing.
#include "sound/sndlib.h"
#include "sound/tone_device.h"

#include <pulse/error.h>
#include <pulse/simple.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr int Rate = 48000;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }
double toSeconds(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

// Records the monitor in small fragments and keeps, for every frame, when it
// was produced: the lower envelope of (arrival - frames so far).
class Recorder {
public:
    bool start()
    {
        pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, Rate, 1};
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.fragsize = 48 * sizeof(float);  // 1 ms
        int error = 0;
        s = pa_simple_new(nullptr, "tone_latency", PA_STREAM_RECORD, "cantorel_null.monitor", "monitor",
                          &spec, nullptr, &attr, &error);
        if (!s) {
            std::fprintf(stderr, "recorder: %s\n", pa_strerror(error));
            return false;
        }
        thread = std::thread([this] { run(); });
        while (frames.load() < Rate / 10)  // flowing
            std::this_thread::sleep_for(10ms);
        return true;
    }
    std::vector<float> stop()
    {
        done = true;
        thread.join();
        pa_simple_free(s);
        return samples;
    }
    double frameTime(std::size_t frame) const { return origin + double(frame) / Rate; }

private:
    void run()
    {
        float buf[48];
        while (!done) {
            int error = 0;
            if (pa_simple_read(s, buf, sizeof buf, &error) < 0)
                return;
            const double now = toSeconds(Clock::now());
            samples.insert(samples.end(), buf, buf + 48);
            const double candidate = now - double(samples.size()) / Rate;
            origin = samples.size() == 48 ? candidate : std::min(origin, candidate);
            frames = samples.size();
        }
    }
    pa_simple *s = nullptr;
    std::thread thread;
    std::atomic<bool> done{false};
    std::atomic<std::size_t> frames{0};
    std::vector<float> samples;
    double origin = 0;
};

std::vector<std::size_t> onsets(const std::vector<float> &x)
{
    std::vector<std::size_t> out;
    std::size_t quiet = 10000;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (std::fabs(x[i]) > 1e-4f) {
            if (quiet > 480)
                out.push_back(i == 0 ? 0 : i - 1);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return out;
}

// Frames of silence inside a sustained tone: the stream ran dry.
std::size_t dropouts(const std::vector<float> &x)
{
    const auto first = std::find_if(x.begin(), x.end(), [](float v) { return std::fabs(v) > 0.01f; });
    const auto last = std::find_if(x.rbegin(), x.rend(), [](float v) { return std::fabs(v) > 0.01f; }).base();
    std::size_t gaps = 0, run = 0;
    for (auto it = first; it < last; ++it) {
        run = std::fabs(*it) < 1e-4f ? run + 1 : 0;
        gaps += run == 8;  // an edge never stays at zero for 8 frames
    }
    return gaps;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

struct Onsets {
    double meanMs = 0, minMs = 0, maxMs = 0;
    int found = 0;
};

Onsets measureOnsets(TToneDevice &device, int starts)
{
    SetToneSink(&device);
    Recorder rec;
    if (!rec.start())
        std::exit(1);
    std::this_thread::sleep_for(200ms);
    std::mt19937 random(7);
    std::vector<double> asked;
    for (int i = 0; i < starts; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(40000 + random() % 30000));
        asked.push_back(toSeconds(Clock::now()));
        StartTone(880);
        std::this_thread::sleep_for(30ms);
        StopTone();
    }
    std::this_thread::sleep_for(300ms);
    const std::vector<float> x = rec.stop();
    SetToneSink(nullptr);

    const std::vector<std::size_t> heard = onsets(x);
    Onsets r;
    r.found = int(heard.size());
    if (heard.size() != asked.size())
        return r;
    std::vector<double> d;
    for (std::size_t i = 0; i < heard.size(); ++i)
        d.push_back(1000.0 * (rec.frameTime(heard[i]) - asked[i]));
    r.minMs = *std::min_element(d.begin(), d.end());
    r.maxMs = *std::max_element(d.begin(), d.end());
    for (double v : d)
        r.meanMs += v / double(d.size());
    return r;
}

std::size_t measureDropouts(TToneDevice &device, std::chrono::milliseconds length)
{
    Recorder rec;
    if (!rec.start())
        std::exit(1);
    device.startTone(523);
    std::this_thread::sleep_for(length);
    device.stopTone();
    std::this_thread::sleep_for(100ms);
    return dropouts(rec.stop());
}

double cpuPercent(std::chrono::seconds span, bool sounding, TToneDevice &device)
{
    if (sounding)
        device.startTone(659);
    const auto t = Clock::now();
    const double c = cpuSeconds();
    std::this_thread::sleep_for(span);
    const double used = cpuSeconds() - c;
    const double wall = secondsSince(t);
    if (sounding)
        device.stopTone();
    return 100.0 * used / wall;
}

} // namespace

int main()
{
    char dirTemplate[] = "/tmp/cantorel-bench-XXXXXX";
    const std::string dir = mkdtemp(dirTemplate);
    const std::string script = CANTOREL_PRIVATE_PULSE;
    if (std::system((script + " start " + dir + " " + std::to_string(getpid()) + " >/dev/null").c_str()) != 0)
        return 1;
    setenv("PULSE_SERVER", ("unix:" + dir + "/native").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);

    const int starts = 50;
    std::printf("private PulseAudio null sink, %d starts each, 880 Hz\n", starts);
    std::printf("%-8s %-10s %8s %9s %9s %9s %9s %10s\n", "asked", "placing", "obtained", "delay ms", "min ms",
                "max ms", "p-p ms", "dropouts");
    for (int frames : {128, 256, 512}) {
        for (bool scheduled : {true, false}) {
            const auto t = Clock::now();
            TToneDevice device(TToneDevice::Options{frames, scheduled, -1});
            if (!device.waitUntilOpen(10s)) {
                std::printf("no device\n");
                return 1;
            }
            const double openMs = 1000.0 * secondsSince(t);
            const Onsets o = measureOnsets(device, starts);
            const std::size_t drops = scheduled ? measureDropouts(device, 3s) : 0;
            if (o.found != starts) {
                std::printf("%-8d %-10s heard %d onsets of %d\n", frames, scheduled ? "stamped" : "next buf", o.found, starts);
                continue;
            }
            std::printf("%-8d %-10s %8d %9.2f %9.2f %9.2f %9.2f %10s   (open %.0f ms)\n", frames,
                        scheduled ? "stamped" : "next buf", device.bufferFrames(), o.meanMs, o.minMs, o.maxMs,
                        o.maxMs - o.minMs, scheduled ? std::to_string(drops).c_str() : "-", openMs);
        }
    }

    {
        TToneDevice device;
        device.waitUntilOpen(10s);
        std::this_thread::sleep_for(1s);
        const double silent = cpuPercent(10s, false, device);
        const double sounding = cpuPercent(10s, true, device);
        std::printf("CPU of this program, default device (%d frames): silent %.3f %% of a core, sounding %.3f %%\n",
                    device.bufferFrames(), silent, sounding);
    }
    std::system((script + " stop " + dir).c_str());
    std::system(("rm -rf " + dir).c_str());
    return 0;
}
