// Figures for the tone output through a sound server: delay from StartTone
// to the first sample at the server's monitor, onset jitter with and without
// scheduling, dropouts, the cost of reopening a stream closed for silence,
// and the program's CPU while silent and while sounding. Prints figures;
// passes or fails nothing.
//   tone_latency [BUFFER_FRAMES...]   PulseAudio buffers to try, default 256
// Measures in one run on a private PipeWire natively, with the PulseAudio
// client on the same PipeWire's PulseAudio service, and on a private
// PulseAudio, each with a null sink; every line names its backend.
// CANTOREL_BENCH_STARTS (default 50), CANTOREL_BENCH_REFILL (asked refill
// in frames; default half the buffer, -1 the server's choice) and
// CANTOREL_BENCH_ONLY (one backend name as printed) vary the runs.
#include "sound/tone_output.h"
#include "sound/tone_device.h"
#include "private_servers.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <pulse/error.h>
#include <pulse/simple.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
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
// was produced: the lower envelope of (arrival - frames so far) over the
// fragments within 100 ms of the frame's own. Local, because a graph that
// changes (a stream starting or stopping on PipeWire) may drop or add
// recorded frames, which would move one envelope over the whole run.
class Recorder {
public:
    static constexpr std::size_t Fragment = 48; // 1 ms
    static constexpr std::size_t Window = 100;  // fragments either side

    bool start()
    {
        pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, Rate, 1};
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.fragsize = Fragment * sizeof(float);
        int error = 0;
        s = pa_simple_new(nullptr, "tone_latency", PA_STREAM_RECORD, "cantorel_null.monitor", "monitor",
                          &spec, nullptr, &attr, &error);
        if (!s) {
            std::fprintf(stderr, "recorder: %s\n", pa_strerror(error));
            return false;
        }
        samples.reserve(std::size_t(Rate) * 120);
        arrivals.reserve(std::size_t(Rate) * 120 / Fragment);
        thread = std::thread([this] { run(); });
        while (frames.load() < Rate / 10) // flowing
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
    double frameTime(std::size_t frame) const
    {
        const std::size_t k = std::min(frame / Fragment, arrivals.size() - 1);
        const std::size_t from = k > Window ? k - Window : 0;
        const std::size_t to = std::min(arrivals.size(), k + Window + 1);
        double origin = 1e300;
        for (std::size_t j = from; j < to; ++j)
            origin = std::min(origin, arrivals[j] - double((j + 1) * Fragment) / Rate);
        return origin + double(frame) / Rate;
    }

private:
    void run()
    {
        float buf[Fragment];
        while (!done) {
            int error = 0;
            if (pa_simple_read(s, buf, sizeof buf, &error) < 0)
                return;
            arrivals.push_back(toSeconds(Clock::now()));
            samples.insert(samples.end(), buf, buf + Fragment);
            frames = samples.size();
        }
    }
    pa_simple *s = nullptr;
    std::thread thread;
    std::atomic<bool> done{false};
    std::atomic<std::size_t> frames{0};
    std::vector<float> samples;
    std::vector<double> arrivals; // per fragment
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
        gaps += run == 8; // an edge never stays at zero for 8 frames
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
    double stepMs = 0;  // worst change of delay from one start to the next
    double trendMs = 0; // last tenth's mean delay less the first tenth's
    int found = 0, asked = 0;
};

// Plays `starts` short notes at random spacings of `spacingMs` .. +30 ms and
// finds their onsets at the monitor. The delays' spread is free of any
// constant offset between the two clocks; the start-to-start steps are free
// of a slow drift too.
Onsets measureOnsets(TToneDevice &device, int starts, int spacingMs)
{
    TToneOutput tones(&device);
    Recorder rec;
    if (!rec.start())
        std::exit(1);
    std::this_thread::sleep_for(200ms);
    std::mt19937 random(7);
    std::vector<double> asked;
    for (int i = 0; i < starts; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(spacingMs * 1000 + random() % 30000));
        asked.push_back(toSeconds(Clock::now()));
        tones.StartTone(880);
        std::this_thread::sleep_for(30ms);
        tones.StopTone();
    }
    std::this_thread::sleep_for(300ms);
    const std::vector<float> x = rec.stop();

    const std::vector<std::size_t> heard = onsets(x);
    Onsets r;
    r.found = int(heard.size());
    r.asked = starts;
    if (heard.size() != asked.size())
        return r;
    std::vector<double> d;
    for (std::size_t i = 0; i < heard.size(); ++i)
        d.push_back(1000.0 * (rec.frameTime(heard[i]) - asked[i]));
    r.minMs = *std::min_element(d.begin(), d.end());
    r.maxMs = *std::max_element(d.begin(), d.end());
    for (double v : d)
        r.meanMs += v / double(d.size());
    for (std::size_t i = 1; i < d.size(); ++i)
        r.stepMs = std::max(r.stepMs, std::fabs(d[i] - d[i - 1]));
    const std::size_t tenth = std::max<std::size_t>(1, d.size() / 10);
    for (std::size_t i = 0; i < tenth; ++i)
        r.trendMs += (d[d.size() - 1 - i] - d[i]) / double(tenth);
    return r;
}

std::size_t measureDropouts(TToneDevice &device, std::chrono::milliseconds length)
{
    Recorder rec;
    if (!rec.start())
        std::exit(1);
    device.StartTone(523);
    std::this_thread::sleep_for(length);
    device.StopTone();
    std::this_thread::sleep_for(100ms);
    return dropouts(rec.stop());
}

double cpuPercent(std::chrono::seconds span, bool sounding, TToneDevice &device)
{
    if (sounding)
        device.StartTone(659);
    const auto t = Clock::now();
    const double c = cpuSeconds();
    std::this_thread::sleep_for(span);
    const double used = cpuSeconds() - c;
    const double wall = secondsSince(t);
    if (sounding)
        device.StopTone();
    return 100.0 * used / wall;
}

void printRow(const char *backend, const std::string &label, const char *placing, TToneDevice &device,
              const Onsets &o, const std::string &extra)
{
    if (o.found != o.asked) {
        std::printf("%-15s %-8s %-10s heard %d onsets of %d\n", backend, label.c_str(), placing, o.found, o.asked);
        return;
    }
    std::printf("%-15s %-8s %-10s %5d/%-5d %6d %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %s\n", backend, label.c_str(),
                placing, device.Stats().BufferFrames, device.Stats().RequestFrames, device.Stats().DelayFrames, o.meanMs, o.minMs,
                o.maxMs, o.maxMs - o.minMs, o.stepMs, o.trendMs, extra.c_str());
}

struct Server {
    const char *name;      // as printed
    TSoundBackend backend; // the device's
    bool pipewire;         // the private PipeWire, else the private PulseAudio
};

// Starts the private server in `dir` and points this process's sound
// clients, the recorder's among them, at it; null where it did not start.
std::unique_ptr<TPrivateServer> startServer(const Server &server, const QString &dir)
{
    std::unique_ptr<TPrivateServer> started;
    if (server.pipewire)
        started = std::make_unique<TPrivatePipeWire>(dir);
    else
        started = std::make_unique<TPrivatePulse>(dir);
    if (!started->Start()) {
        std::printf("%-15s could not start the private server\n", server.name);
        return nullptr;
    }
    started->UseIt();
    return started;
}

void measure(const Server &server, const std::vector<int> &sizes, int starts)
{
    auto options = [&](int frames, bool scheduled, int idleMs) {
        TToneDevice::TOptions o;
        const char *refill = std::getenv("CANTOREL_BENCH_REFILL");
        o.BufferFrames = frames;
        o.Scheduled = scheduled;
        o.IdleCloseMs = idleMs;
        o.RefillFrames = refill ? std::atoi(refill) : 0;
        o.Backend = server.backend;
        return o;
    };
    // PipeWire: the quantum asked for; PulseAudio: the buffer.
    for (int frames : server.backend == TSoundBackend::PipeWire ? std::vector<int>{128} : sizes) {
        for (bool scheduled : {true, false}) {
            TToneDevice::TOptions o = options(frames, scheduled, 1000);
            o.QuantumFrames = frames;
            TToneDevice device(o);
            if (!device.WaitUntilOpen(10s)) {
                std::printf("%-15s no device\n", server.name);
                return;
            }
            const Onsets on = measureOnsets(device, starts, 40);
            std::string extra = "-";
            if (scheduled) {
                const int before = device.Stats().Underruns;
                const std::size_t drops = measureDropouts(device, 3s);
                extra = std::to_string(drops) + " / " + std::to_string(device.Stats().Underruns - before);
            }
            printRow(server.name, std::to_string(frames), scheduled ? "stamped" : "next buf", device, on, extra);
        }
    }

    {
        // Notes after the stream stopped for silence: each start restarts it.
        TToneDevice device(options(256, true, 1000));
        device.WaitUntilOpen(10s);
        const Onsets open = measureOnsets(device, 20, 40);
        const int streamsBefore = device.Stats().StreamsOpened;
        const Onsets reopened = measureOnsets(device, 10, 1300);
        printRow(server.name, "default", "open", device, open, "");
        char started[48];
        std::snprintf(started, sizeof started, "(%d streams started)", device.Stats().StreamsOpened - streamsBefore);
        printRow(server.name, "default", "reopened", device, reopened, started);
        if (open.found == open.asked && reopened.found == reopened.asked)
            std::printf("%-15s restarting costs %.2f ms on average, %.2f ms at worst, over the running stream's mean\n",
                        server.name, reopened.meanMs - open.meanMs, reopened.maxMs - open.meanMs);
    }

    {
        TToneDevice device(options(256, true, 1000));
        device.WaitUntilOpen(10s);
        // Stops for silence; an idle null sink answers the first stream late.
        for (int i = 0; i < 100 && device.Stats().Streaming; ++i)
            std::this_thread::sleep_for(100ms);
        const double closed = cpuPercent(10s, false, device);
        const bool streamingWhileIdle = device.Stats().Streaming;
        const double sounding = cpuPercent(10s, true, device);
        TToneDevice keptOpen(options(256, true, -1));
        keptOpen.WaitUntilOpen(10s);
        std::this_thread::sleep_for(1s);
        const double openSilent = cpuPercent(10s, false, keptOpen);
        std::printf("%-15s CPU of this program, %d frames: silent %.3f %% of a core (stream %s), sounding %.3f %%, "
                    "silent with the stream kept running %.3f %%\n",
                    server.name, device.Stats().BufferFrames, closed, streamingWhileIdle ? "running" : "stopped", sounding,
                    openSilent);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // for the private servers' scripts
    std::vector<int> sizes = {256};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i)
            sizes.push_back(std::atoi(argv[i]));
    }
    const int starts = std::getenv("CANTOREL_BENCH_STARTS") ? std::atoi(std::getenv("CANTOREL_BENCH_STARTS")) : 50;
    const Server servers[] = {
        {"pipewire", TSoundBackend::PipeWire, true},
        {"pulse@pipewire", TSoundBackend::Pulse, true},
        {"pulseaudio", TSoundBackend::Pulse, false},
    };
    std::printf("private servers with a null sink: PipeWire natively, the PulseAudio client on PipeWire's "
                "PulseAudio service, PulseAudio; %d starts each at 880 Hz, 40-70 ms apart\n",
                starts);
    std::printf("delays in ms from StartTone to the first sample at the monitor; p-p is the spread of the delay,\n"
                "step the worst change from one start to the next, trend the last tenth's mean less the first's;\n"
                "asked: PipeWire the quantum, PulseAudio the buffer; buf/refill as obtained\n");
    std::printf("%-15s %-8s %-10s %11s %6s %8s %8s %8s %8s %8s %8s %s\n", "backend", "asked", "placing", "buf/refill",
                "delay", "mean", "min", "max", "p-p", "step", "trend", "dropouts (3 s tone) / server underruns");
    for (const Server &server : servers) {
        if (const char *only = std::getenv("CANTOREL_BENCH_ONLY"); only && std::string(only) != server.name)
            continue;
        QTemporaryDir dir; // the server stops, and its folder goes, at the end of its turn
        if (const auto started = startServer(server, dir.path()))
            measure(server, sizes, starts);
        std::fflush(stdout);
    }
    return 0;
}
