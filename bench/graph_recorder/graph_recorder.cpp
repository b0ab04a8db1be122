// Records a PipeWire sink's monitor natively and stamps every cycle with the
// graph's own clock, so that each recorded frame can be put on
// CLOCK_MONOTONIC: the time of the graph cycle in which a playback client
// filled it, plus its place in that cycle. Before that it calibrates itself
// once: a playback stream of its own writes one impulse at the start of a
// cycle and notes that cycle's time; where the impulse turns up in the
// recording says how many cycles the monitor lags behind the filling.
//
//   graph_recorder SAMPLES CYCLES [SINK]      (SINK defaults to cantorel_null)
//
// SAMPLES gets float32 mono 48 kHz frames; CYCLES one line per capture cycle,
// "first_frame frames now_ns ticks rate_denom", then, once the impulse is
// found, a line "lag LAG_CYCLES OFFSET_FRAMES". Prints "recording" on stdout
// once calibrated; records until SIGTERM or SIGINT. The capture asks for
// passive links and no quantum, so it neither keeps the graph running nor
// chooses its cycle: what the graph does is the other clients' doing.
#include <pipewire/pipewire.h>
#include <spa/param/audio/raw-utils.h>
#include <spa/pod/builder.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int Rate = 48000;

struct Cycle {
    std::uint64_t firstFrame;
    std::uint32_t frames;
    std::int64_t nowNs;
    std::uint64_t ticks;
    std::uint32_t rateDenom;
};

// Single producer (the data thread), single consumer (the writer thread).
template <class T>
class Ring {
public:
    explicit Ring(std::size_t n)
        : slots(n) {}
    bool push(const T *p, std::size_t n)
    {
        const std::size_t t = tail.load(std::memory_order_relaxed);
        if (t + n - head.load(std::memory_order_acquire) > slots.size())
            return false;
        for (std::size_t i = 0; i < n; ++i)
            slots[(t + i) % slots.size()] = p[i];
        tail.store(t + n, std::memory_order_release);
        return true;
    }
    template <class F>
    void drain(F &&f)
    {
        const std::size_t h = head.load(std::memory_order_relaxed);
        const std::size_t t = tail.load(std::memory_order_acquire);
        for (std::size_t i = h; i < t; ++i)
            f(slots[i % slots.size()]);
        head.store(t, std::memory_order_release);
    }

private:
    std::vector<T> slots;
    std::atomic<std::size_t> head{0}, tail{0};
};

struct Recorder {
    pw_thread_loop *loop = nullptr;
    pw_stream *capture = nullptr;
    pw_stream *calibrator = nullptr;
    spa_hook captureListener{}, calibratorListener{};

    Ring<float> samples{std::size_t(Rate) * 20};
    Ring<Cycle> cycles{200000};
    std::atomic<bool> overflow{false};
    std::uint64_t framesSoFar = 0; // data thread

    // Calibration: the calibrator's cycles count up; at ImpulseCycle it
    // writes the impulse and keeps that cycle's time.
    static constexpr int ImpulseCycle = 50;
    int calibratorCycles = 0;
    std::atomic<std::int64_t> impulseNs{0};
    std::atomic<bool> impulseFound{false};
    std::atomic<long long> impulseFrame{-1};
    std::atomic<bool> calibrated{false};

    static void onCapture(void *user) { static_cast<Recorder *>(user)->captureCycle(); }
    static void onCalibrator(void *user) { static_cast<Recorder *>(user)->calibratorCycle(); }

    void captureCycle()
    {
        pw_buffer *b = pw_stream_dequeue_buffer(capture);
        if (!b)
            return;
        spa_data &d = b->buffer->datas[0];
        pw_time t{};
        pw_stream_get_time_n(capture, &t, sizeof t);
        const std::uint32_t frames = d.chunk->size / sizeof(float);
        if (d.data && frames > 0) {
            const float *p = reinterpret_cast<const float *>(static_cast<const char *>(d.data) + d.chunk->offset);
            if (!impulseFound.load(std::memory_order_relaxed) && impulseNs.load(std::memory_order_relaxed) != 0) {
                for (std::uint32_t i = 0; i < frames; ++i) {
                    if (p[i] > 0.25f) {
                        impulseFrame.store((long long)(framesSoFar + i));
                        impulseFound.store(true);
                        break;
                    }
                }
            }
            const Cycle c{framesSoFar, frames, t.now, t.ticks, t.rate.denom};
            if (!samples.push(p, frames) || !cycles.push(&c, 1))
                overflow.store(true);
            framesSoFar += frames;
        }
        pw_stream_queue_buffer(capture, b);
    }

    void calibratorCycle()
    {
        pw_buffer *b = pw_stream_dequeue_buffer(calibrator);
        if (!b)
            return;
        spa_data &d = b->buffer->datas[0];
        auto *out = static_cast<float *>(d.data);
        if (!out) {
            pw_stream_queue_buffer(calibrator, b);
            return;
        }
        std::uint32_t frames = b->requested ? std::uint32_t(b->requested) : 1024;
        frames = std::min<std::uint32_t>(frames, d.maxsize / sizeof(float));
        std::memset(out, 0, frames * sizeof(float));
        if (++calibratorCycles == ImpulseCycle) {
            pw_time t{};
            pw_stream_get_time_n(calibrator, &t, sizeof t);
            out[0] = 0.5f;
            impulseNs.store(t.now);
        }
        d.chunk->offset = 0;
        d.chunk->stride = sizeof(float);
        d.chunk->size = frames * sizeof(float);
        pw_stream_queue_buffer(calibrator, b);
    }
};

const spa_pod *FormatParam(spa_pod_builder &builder)
{
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32;
    info.rate = Rate;
    info.channels = 1;
    info.position[0] = SPA_AUDIO_CHANNEL_MONO;
    return spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: graph_recorder SAMPLES CYCLES [SINK]\n");
        return 2;
    }
    const char *sink = argc > 3 ? argv[3] : "cantorel_null";
    std::FILE *samplesFile = std::fopen(argv[1], "wb");
    std::FILE *cyclesFile = std::fopen(argv[2], "w");
    if (!samplesFile || !cyclesFile) {
        std::perror("graph_recorder");
        return 1;
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    pw_init(&argc, &argv);
    Recorder r;
    r.loop = pw_thread_loop_new("graph-recorder", nullptr);
    pw_context *context = pw_context_new(pw_thread_loop_get_loop(r.loop),
                                         pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
    pw_thread_loop_lock(r.loop);
    pw_core *core = context ? pw_context_connect(context, nullptr, 0) : nullptr;
    if (!core) {
        std::fprintf(stderr, "graph_recorder: no PipeWire server\n");
        return 1;
    }
    static const pw_stream_events captureEvents = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.process = &Recorder::onCapture;
        return e;
    }();
    static const pw_stream_events calibratorEvents = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.process = &Recorder::onCalibrator;
        return e;
    }();
    r.capture = pw_stream_new(core, "graph-recorder",
                              pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                PW_KEY_STREAM_CAPTURE_SINK, "true", PW_KEY_TARGET_OBJECT, sink,
                                                PW_KEY_NODE_PASSIVE, "true", nullptr));
    pw_stream_add_listener(r.capture, &r.captureListener, &captureEvents, &r);
    std::uint8_t buffer[512];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, buffer, sizeof buffer);
    const spa_pod *params[1] = {FormatParam(builder)};
    const auto flags = pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
    pw_stream_connect(r.capture, PW_DIRECTION_INPUT, PW_ID_ANY, flags, params, 1);

    r.calibrator = pw_stream_new(core, "graph-recorder-calibrator",
                                 pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                                                   PW_KEY_TARGET_OBJECT, sink, PW_KEY_NODE_LATENCY, "256/48000",
                                                   nullptr));
    pw_stream_add_listener(r.calibrator, &r.calibratorListener, &calibratorEvents, &r);
    spa_pod_builder_init(&builder, buffer, sizeof buffer);
    params[0] = FormatParam(builder);
    pw_stream_connect(r.calibrator, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1);
    pw_thread_loop_unlock(r.loop);
    pw_thread_loop_start(r.loop);

    // The writer: drains both rings to the files; finds the impulse's cycle.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::vector<Cycle> kept; // for the calibration only
        bool lagWritten = false;
        while (!done.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            r.samples.drain([&](float v) { std::fwrite(&v, sizeof v, 1, samplesFile); });
            r.cycles.drain([&](const Cycle &c) {
                std::fprintf(cyclesFile, "%llu %u %lld %llu %u\n", (unsigned long long)c.firstFrame, c.frames,
                             (long long)c.nowNs, (unsigned long long)c.ticks, c.rateDenom);
                if (!lagWritten)
                    kept.push_back(c);
            });
            // Read while it is written: a benchmark listens to what the program plays.
            std::fflush(samplesFile);
            std::fflush(cyclesFile);
            if (!lagWritten && r.impulseFound.load()) {
                const long long frame = r.impulseFrame.load();
                const std::int64_t filled = r.impulseNs.load();
                std::size_t k = 0;
                while (k + 1 < kept.size() && (long long)kept[k + 1].firstFrame <= frame)
                    ++k;
                std::size_t f = 0; // the capture cycle with the filling cycle's time
                while (f + 1 < kept.size() && kept[f + 1].nowNs <= filled)
                    ++f;
                const long long lag = (long long)k - (long long)f;
                const long long offset = frame - (long long)kept[k].firstFrame;
                std::fprintf(cyclesFile, "lag %lld %lld\n", lag, offset);
                std::fflush(cyclesFile);
                std::printf("recording (monitor %lld cycle(s) behind, impulse at frame %lld of its cycle; "
                            "filled at %lld ns, capture cycle at %lld ns)\n",
                            lag, offset, (long long)filled, (long long)kept[f].nowNs);
                std::fflush(stdout);
                lagWritten = true;
                kept.clear();
                r.calibrated.store(true);
            }
        }
        r.samples.drain([&](float v) { std::fwrite(&v, sizeof v, 1, samplesFile); });
        r.cycles.drain([&](const Cycle &c) {
            std::fprintf(cyclesFile, "%llu %u %lld %llu %u\n", (unsigned long long)c.firstFrame, c.frames,
                         (long long)c.nowNs, (unsigned long long)c.ticks, c.rateDenom);
        });
    });

    // The calibrator goes once its impulse is found: it must not hold the graph.
    bool calibratorGone = false;
    for (;;) {
        timespec wait{0, 50'000'000};
        const int sig = sigtimedwait(&stop, nullptr, &wait);
        if (sig == SIGTERM || sig == SIGINT)
            break;
        if (!calibratorGone && r.calibrated.load()) {
            pw_thread_loop_lock(r.loop);
            pw_stream_destroy(r.calibrator);
            r.calibrator = nullptr;
            pw_thread_loop_unlock(r.loop);
            calibratorGone = true;
        }
    }
    pw_thread_loop_stop(r.loop);
    done.store(true);
    writer.join();
    if (r.overflow.load())
        std::fprintf(stderr, "graph_recorder: frames lost (the writer fell behind)\n");
    if (r.calibrator)
        pw_stream_destroy(r.calibrator);
    pw_stream_destroy(r.capture);
    pw_core_disconnect(core);
    pw_context_destroy(context);
    pw_thread_loop_destroy(r.loop);
    pw_deinit();
    std::fclose(samplesFile);
    std::fclose(cyclesFile);
    return 0;
}
