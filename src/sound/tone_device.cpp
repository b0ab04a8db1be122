#include "sound/tone_device.h"

#include "sound/frame_clock.h"
#include "sound/tone_event_queue.h"
#include "sound/tone_scheduler.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

constexpr int SampleRate = 48000;
constexpr std::int64_t RetryNs = 1'000'000'000;
// Longer than any open takes: older events waited out a lost server.
constexpr std::int64_t StaleNs = 250'000'000;
// Room for a refill that comes late; measured on a loaded machine.
constexpr int MarginFrames = SampleRate * 3 / 1000;

std::int64_t steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// One thread talks to the server: it runs the client library's main loop,
// and the stream's refill callback, which renders the tones, runs on it
// too. The UI thread only pushes to the lock-free queue and, when no stream
// is running, pokes an eventfd.
struct TToneDevice::Impl {
    explicit Impl(const Options &o)
        : options(o)
    {
        wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        loop = pa_mainloop_new();
        if (wakeFd < 0 || !loop) {
            std::fprintf(stderr, "Cantorel: no sound (out of resources); the game plays on in silence.\n");
            return;
        }
        worker = std::thread([this] { run(); });
    }

    ~Impl()
    {
        quit.store(true);
        if (worker.joinable()) {
            poke();
            worker.join();
        }
        if (loop)
            pa_mainloop_free(loop);
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    void poke()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(wakeFd, &one, sizeof one);
    }

    void post(std::uint16_t hz)
    {
        queue.push({steadyNs(), hz});
        // Pairs with the fence in closeStream(): either the device thread sees
        // this event in the queue after it stopped streaming, or we see that
        // it stopped. A release store followed by a load needs the full fence.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!streaming.load())
            poke();
    }

    // ---- device thread only from here on

    static void onWake(pa_mainloop_api *, pa_io_event *, int fd, pa_io_event_flags_t, void *user)
    {
        std::uint64_t count;
        [[maybe_unused]] const auto n = ::read(fd, &count, sizeof count);
        static_cast<Impl *>(user)->wanted = true;
    }

    static void onContextState(pa_context *c, void *user)
    {
        auto *self = static_cast<Impl *>(user);
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY:
            self->contextReady = true;
            self->warmUp = true;
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            self->contextDead = true;
            break;
        default:
            break;
        }
    }

    static void onStreamState(pa_stream *s, void *user)
    {
        auto *self = static_cast<Impl *>(user);
        switch (pa_stream_get_state(s)) {
        case PA_STREAM_READY: {
            const pa_buffer_attr *attr = pa_stream_get_buffer_attr(s);
            const int frames = int(attr->tlength / sizeof(float));
            self->obtainedFrames.store(frames);
            self->obtainedRequest.store(int(attr->minreq / sizeof(float)));
            // A refill puts frames at most one buffer ahead of what plays,
            // so an event must wait that long, plus room for a late refill.
            const int delay = self->options.delayFrames >= 0 ? self->options.delayFrames : frames + MarginFrames;
            self->delayFramesUsed.store(delay);
            self->dropStaleEvents();
            self->scheduler.emplace(self->queue, SampleRate, delay, self->options.scheduled);
            self->clock.reset();
            // Nothing is written before the server has said where its
            // timeline stands.
            if (pa_operation *op = pa_stream_update_timing_info(s, &Impl::onTiming, self))
                pa_operation_unref(op);
            break;
        }
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            self->streamDead = true;
            break;
        default:
            break;
        }
    }

    static void onTiming(pa_stream *, int success, void *user)
    {
        if (success)
            static_cast<Impl *>(user)->refill();
    }

    // Fresh timing from the server: the frame playing now, as of the moment
    // its answer arrived. Only these snapshots are used; the client
    // library's interpolation between them drifts by hundreds of ppm for
    // seconds after the server changes its latency.
    static void onLatencyUpdate(pa_stream *s, void *user)
    {
        auto *self = static_cast<Impl *>(user);
        pa_usec_t playing = 0;
        if (s == self->stream && pa_stream_get_time(s, &playing) == 0)
            self->clock.observe(steadyNs() - std::int64_t(playing) * 1000);
    }

    static void onWrite(pa_stream *, std::size_t, void *user) { static_cast<Impl *>(user)->refill(); }

    static void onUnderflow(pa_stream *, void *user)
    {
        auto *self = static_cast<Impl *>(user);
        self->underrunCount.store(self->underrunCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }

    // The audio callback: no allocation of ours, no locks, no logging.
    void refill()
    {
        if (!stream || !scheduler)
            return;
        if (!clock.valid())
            return;
        if (!open.load(std::memory_order_relaxed)) {
            open.store(true, std::memory_order_release);
            justOpened = true;
        }
        std::size_t bytes = pa_stream_writable_size(stream);
        if (bytes == std::size_t(-1))
            return;
        bytes -= bytes % sizeof(float);
        while (bytes > 0) {
            void *data = nullptr;
            std::size_t n = bytes;
            if (pa_stream_begin_write(stream, &data, &n) < 0 || !data)
                return;
            n -= n % sizeof(float);
            if (n == 0) {
                pa_stream_cancel_write(stream);
                return;
            }
            scheduler->render(static_cast<float *>(data), n / sizeof(float), clock.originNs());
            if (pa_stream_write(stream, data, n, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
            bytes -= n;
        }
        if (options.idleCloseMs >= 0 && scheduler->quietFrames() >= std::int64_t(options.idleCloseMs) * SampleRate / 1000)
            idle = true;
    }

    void connect()
    {
        lastAttemptNs = steadyNs();
        wanted = false;
        context = pa_context_new(pa_mainloop_get_api(loop), "Cantorel");
        if (!context) {
            failed("cannot create a client");
            return;
        }
        pa_context_set_state_callback(context, &Impl::onContextState, this);
        // A game has no business starting a sound server.
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            contextDead = true;
    }

    void openStream()
    {
        wanted = false;
        warmUp = false;
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, SampleRate, 1};
        stream = pa_stream_new(context, "Tones", &spec, nullptr);
        if (!stream) {
            streamRetryNs = steadyNs() + RetryNs;
            return;
        }
        pa_stream_set_state_callback(stream, &Impl::onStreamState, this);
        pa_stream_set_write_callback(stream, &Impl::onWrite, this);
        pa_stream_set_underflow_callback(stream, &Impl::onUnderflow, this);
        pa_stream_set_latency_update_callback(stream, &Impl::onLatencyUpdate, this);
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.tlength = std::uint32_t(options.bufferFrames) * sizeof(float);
        // Never wait for a full buffer: after a late refill the stream keeps
        // its timeline (the late frames are lost) instead of shifting it.
        attr.prebuf = 0;
        const int request = options.refillFrames == 0 ? options.bufferFrames / 2 : options.refillFrames;
        attr.minreq = request > 0 ? std::uint32_t(request) * sizeof(float) : std::uint32_t(-1);
        attr.fragsize = std::uint32_t(-1);
        const auto flags = pa_stream_flags_t(PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        streaming.store(true);
        if (pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
            closeStream();
            streamRetryNs = steadyNs() + RetryNs;
            return;
        }
        streamCount.store(streamCount.load() + 1);
    }

    void closeStream()
    {
        if (stream) {
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_write_callback(stream, nullptr, nullptr);
            pa_stream_set_underflow_callback(stream, nullptr, nullptr);
            pa_stream_set_latency_update_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
            stream = nullptr;
        }
        scheduler.reset();
        clock.reset();
        idle = false;
        streamDead = false;
        streaming.store(false);
        std::atomic_thread_fence(std::memory_order_seq_cst); // pairs with post()
    }

    void dropContext()
    {
        closeStream();
        if (context) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
        contextReady = false;
        contextDead = false;
        open.store(false, std::memory_order_release);
        obtainedFrames.store(0);
        obtainedRequest.store(0);
    }

    // Tones asked for while a lost server was away are past by the time it is
    // back; replaying them would sound a burst of old notes. (The first open
    // keeps its queue: the opening tune waits for the device, late at most by the open.)
    void dropStaleEvents()
    {
        if (!recovering)
            return;
        recovering = false;
        const std::int64_t oldest = steadyNs() - StaleNs;
        while (const TToneEvent *e = queue.front()) {
            if (e->atNs >= oldest)
                break;
            queue.pop();
        }
    }

    void failed(const std::string &why)
    {
        const bool wasOpen = open.load();
        dropContext();
        // No stream consumes the queue now: what was asked meanwhile is past.
        queue.clear();
        recovering = true;
        lastAttemptNs = steadyNs();
        if (!reported) {
            if (wasOpen)
                std::fprintf(stderr, "Cantorel: the sound device went away; the game plays on in silence.\n");
            else
                std::fprintf(stderr, "Cantorel: no sound (%s); the game plays on in silence.\n", why.c_str());
        }
        reported = true;
    }

    void run()
    {
        pa_mainloop_api *api = pa_mainloop_get_api(loop);
        pa_io_event *wakeEvent = api->io_new(api, wakeFd, PA_IO_EVENT_INPUT, &Impl::onWake, this);
        connect();
        while (!quit.load()) {
            if (contextDead)
                failed(context ? pa_strerror(pa_context_errno(context)) : "no client");
            if (streamDead) {
                closeStream();
                streamRetryNs = steadyNs() + RetryNs;
            }
            if (idle && queue.empty())
                closeStream();
            idle = false;
            if (justOpened) {
                justOpened = false;
                reported = false;
                { std::lock_guard lock(mutex); }
                opened.notify_all();
            }

            const std::int64_t now = steadyNs();
            int timeoutUs = -1;
            if (!context) {
                if (wanted && now - lastAttemptNs >= RetryNs) {
                    connect();
                    continue;
                }
                if (wanted)
                    timeoutUs = int((lastAttemptNs + RetryNs - now) / 1000);
            } else if (contextReady && !stream && (warmUp || wanted || !queue.empty())) {
                if (now >= streamRetryNs) {
                    openStream();
                    continue;
                }
                timeoutUs = int((streamRetryNs - now) / 1000);
            }
            if (pa_mainloop_prepare(loop, timeoutUs) < 0 || pa_mainloop_poll(loop) < 0 ||
                pa_mainloop_dispatch(loop) < 0)
                break;
        }
        dropContext();
        api->io_free(wakeEvent);
    }

    const Options options;
    TToneEventQueue queue;
    int wakeFd = -1;
    pa_mainloop *loop = nullptr;

    // device thread only
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    std::optional<TToneScheduler> scheduler;
    TFrameClock clock;
    bool contextReady = false, contextDead = false, streamDead = false;
    bool wanted = false, warmUp = false, idle = false, justOpened = false, reported = false;
    bool recovering = false; // the queue filled while a lost server was away
    std::int64_t lastAttemptNs = 0, streamRetryNs = 0;

    std::atomic<bool> quit{false};
    std::atomic<bool> streaming{false};
    std::atomic<bool> open{false};
    std::atomic<int> obtainedFrames{0};
    std::atomic<int> obtainedRequest{0};
    std::atomic<int> delayFramesUsed{0};
    std::atomic<int> streamCount{0};
    std::atomic<int> underrunCount{0};

    mutable std::mutex mutex;  // only for waitUntilOpen
    mutable std::condition_variable opened;
    std::thread worker;
};

TToneDevice::TToneDevice()
    : TToneDevice(Options{})
{
}

TToneDevice::TToneDevice(const Options &options)
    : d(std::make_unique<Impl>(options))
{
}

TToneDevice::~TToneDevice() = default;

void TToneDevice::startTone(std::uint16_t hz)
{
    if (hz != 0)
        d->post(hz);
}

void TToneDevice::stopTone()
{
    d->post(0);
}

bool TToneDevice::isOpen() const
{
    return d->open.load(std::memory_order_acquire);
}

bool TToneDevice::waitUntilOpen(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(d->mutex);
    return d->opened.wait_for(lock, timeout, [this] { return d->open.load(); });
}

bool TToneDevice::isStreaming() const
{
    return d->streaming.load();
}

int TToneDevice::bufferFrames() const
{
    return d->obtainedFrames.load();
}

int TToneDevice::requestFrames() const
{
    return d->obtainedRequest.load();
}

int TToneDevice::delayFrames() const
{
    return d->delayFramesUsed.load();
}

int TToneDevice::streamsOpened() const
{
    return d->streamCount.load();
}

int TToneDevice::underruns() const
{
    return d->underrunCount.load(std::memory_order_relaxed);
}
