#include "sound/tone_device_pulse.h"

#include "sound/frame_clock.h"
#include "sound/server_handle.h"
#include "sound/tone_event_queue.h"
#include "sound/tone_scheduler.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>
#include <utility>

using namespace tone_backend;

namespace {

// Room for a refill that comes late; measured on a loaded machine.
constexpr int MarginFrames = SampleRate * 3 / 1000;
// A server that asked for nothing this long stalled (refills come every few ms).
constexpr std::int64_t StallNs = 250'000'000;

void FreeContext(pa_context *c)
{
    pa_context_set_state_callback(c, nullptr, nullptr);
    pa_context_disconnect(c);
    pa_context_unref(c);
}

void FreeStream(pa_stream *s)
{
    pa_stream_set_state_callback(s, nullptr, nullptr);
    pa_stream_set_write_callback(s, nullptr, nullptr);
    pa_stream_set_underflow_callback(s, nullptr, nullptr);
    pa_stream_set_latency_update_callback(s, nullptr, nullptr);
    pa_stream_disconnect(s);
    pa_stream_unref(s);
}

using TMainLoop = THandle<pa_mainloop, pa_mainloop_free>;
using TContext = THandle<pa_context, FreeContext>;
using TStream = THandle<pa_stream, FreeStream>;
using TProplist = THandle<pa_proplist, pa_proplist_free>;

} // namespace

// One thread talks to the server: it runs the client library's main loop,
// and the stream's refill callback, which renders the tones, runs on it
// too. The UI thread only pushes to the lock-free queue and, when no stream
// is running, pokes an eventfd.
namespace {

class TPulseToneBackend final : public TToneBackend {
public:
    // What the device thread has of the server. The callbacks only move
    // between these; what a move needs done (freeing what failed) happens in
    // the loop, outside the client library's callbacks.
    enum class State {
        Offline,    // no client; a tone asks again after RetryNs
        Connecting, // client connecting
        Connected,  // client ready, no stream
        Opening,    // stream asked for, not yet refilled
        Playing,    // stream refilled by the server's requests
        Quiet,      // playing, silent long enough: close the stream
        StreamLost, // the stream failed: close it, open again after RetryNs
        Stalled,    // the server stopped asking for a while: open a fresh stream
        ServerLost, // the client failed: say so, drop it
    };

    explicit TPulseToneBackend(const TToneDevice::Options &o)
        : options(o)
        , wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
        , loop(pa_mainloop_new())
    {
        if (!wakeFd.valid() || !loop) {
            reportSilence(false, "out of resources");
            return;
        }
        worker = std::thread([this] { run(); });
    }

    ~TPulseToneBackend() override
    {
        quit.store(true);
        if (worker.joinable()) {
            poke();
            worker.join();
        }
    }

    void poke()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(wakeFd.get(), &one, sizeof one);
    }

    void post(std::uint16_t hz, std::int64_t atNs) override
    {
        queue.push({atNs, hz});
        // Pairs with the fence in closeStream(): either the device thread sees
        // this event in the queue after it stopped streaming, or we see that
        // it stopped. A release store followed by a load needs the full fence.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!streaming.load())
            poke();
    }

    // A stream opens for it now, in the game's lead-in; on this path an
    // open costs a new stream at the server.
    void ExpectNotes(bool expected) override
    {
        expecting.store(expected);
        if (!expected)
            return;
        std::atomic_thread_fence(std::memory_order_seq_cst); // pairs with the Quiet case in run()
        if (!streaming.load())
            poke();
    }

    bool isOpen() const override { return opened.get(); }
    bool waitUntilOpen(std::chrono::milliseconds timeout) const override { return opened.wait(timeout); }
    bool isStreaming() const override { return streaming.load(); }
    int bufferFrames() const override { return obtainedFrames.load(); }
    int requestFrames() const override { return obtainedRequest.load(); }
    int delayFrames() const override { return delayFramesUsed.load(); }
    int streamsOpened() const override { return streamCount.load(); }
    int underruns() const override { return underrunCount.load(std::memory_order_relaxed); }

    // ---- device thread only from here on

    static void onWake(pa_mainloop_api *, pa_io_event *, int fd, pa_io_event_flags_t, void *user)
    {
        std::uint64_t count;
        [[maybe_unused]] const auto n = ::read(fd, &count, sizeof count);
        static_cast<TPulseToneBackend *>(user)->wanted = true;
    }

    static void onContextState(pa_context *c, void *user)
    {
        auto *self = static_cast<TPulseToneBackend *>(user);
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY:
            self->state = State::Connected;
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            self->state = State::ServerLost;
            break;
        default:
            break;
        }
    }

    static void onStreamState(pa_stream *s, void *user)
    {
        auto *self = static_cast<TPulseToneBackend *>(user);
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
            self->scheduler.emplace(self->queue, SampleRate, delay, self->options.scheduled);
            self->stallNotice.restart();
            self->clock.reset();
            // Nothing is written before the server has said where its
            // timeline stands.
            if (pa_operation *op = pa_stream_update_timing_info(s, &TPulseToneBackend::onTiming, self))
                pa_operation_unref(op);
            break;
        }
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            if (self->state != State::ServerLost)
                self->state = State::StreamLost;
            break;
        default:
            break;
        }
    }

    static void onTiming(pa_stream *, int success, void *user)
    {
        if (success)
            static_cast<TPulseToneBackend *>(user)->refill();
    }

    // Fresh timing from the server: the frame playing now, as of the moment
    // its answer arrived. Only these snapshots are used; the client
    // library's interpolation between them drifts by hundreds of ppm for
    // seconds after the server changes its latency.
    static void onLatencyUpdate(pa_stream *s, void *user)
    {
        auto *self = static_cast<TPulseToneBackend *>(user);
        pa_usec_t playing = 0;
        if (s == self->stream.get() && pa_stream_get_time(s, &playing) == 0)
            self->clock.observe(steadyNs() - std::int64_t(playing) * 1000);
    }

    static void onWrite(pa_stream *, std::size_t, void *user) { static_cast<TPulseToneBackend *>(user)->refill(); }

    static void onUnderflow(pa_stream *, void *user)
    {
        auto *self = static_cast<TPulseToneBackend *>(user);
        self->underrunCount.store(self->underrunCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }

    // The audio callback: no allocation of ours, no locks, no logging.
    void refill()
    {
        if (state != State::Opening && state != State::Playing && state != State::Quiet)
            return;
        if (!stream || !scheduler || !clock.valid())
            return;
        if (state == State::Opening)
            state = State::Playing;
        // After a stall PipeWire's PulseAudio service may go on reporting a
        // timeline while playing nothing of this stream; a fresh one plays.
        // Only a gap with something to play counts: in a silence PulseAudio
        // itself asks as seldom as every 2 s, which is no stall.
        const std::int64_t now = steadyNs();
        if (lastRefillNs != 0 && now - lastRefillNs > StallNs && (!queue.empty() || !scheduler->voice().silent())) {
            state = State::Stalled;
            return;
        }
        lastRefillNs = now;
        pa_stream *s = stream.get();
        std::size_t bytes = pa_stream_writable_size(s);
        if (bytes == std::size_t(-1))
            return;
        bytes -= bytes % sizeof(float);
        while (bytes > 0) {
            void *data = nullptr;
            std::size_t n = bytes;
            if (pa_stream_begin_write(s, &data, &n) < 0 || !data)
                return;
            n -= n % sizeof(float);
            if (n == 0) {
                pa_stream_cancel_write(s);
                return;
            }
            scheduler->render(static_cast<float *>(data), n / sizeof(float), clock.originNs(), steadyNs());
            if (pa_stream_write(s, data, n, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
            bytes -= n;
        }
        stallNotice.heard(scheduler->droppingStalls());
        if (heldLongEnough(expecting.load(std::memory_order_relaxed)))
            state = State::Quiet;
    }

    bool heldLongEnough(bool expected) const
    {
        const int holdMs = expected ? options.expectedCloseMs : options.idleCloseMs;
        return holdMs >= 0 && scheduler && scheduler->quietFrames() >= std::int64_t(holdMs) * SampleRate / 1000;
    }

    void connect()
    {
        lastAttemptNs = steadyNs();
        wanted = false;
        everOpened = false;
        // On PipeWire's PulseAudio service these let the stream have a small
        // quantum (it gives 768 frames otherwise); PulseAudio ignores them.
        const TProplist props(pa_proplist_new());
        pa_proplist_sets(props.get(), PA_PROP_APPLICATION_NAME, "Cantorel");
        pa_proplist_sets(props.get(), PA_PROP_APPLICATION_ID, "org.example.cantorel");
        pa_proplist_sets(props.get(), PA_PROP_APPLICATION_ICON_NAME, "cantorel");
        pa_proplist_sets(props.get(), "pulse.min.req", "128/48000");
        pa_proplist_sets(props.get(), "pulse.min.quantum", "128/48000");
        context.reset(pa_context_new_with_proplist(pa_mainloop_get_api(loop.get()), "Cantorel", props.get()));
        if (!context) {
            fail("cannot create a client");
            return;
        }
        state = State::Connecting;
        pa_context_set_state_callback(context.get(), &TPulseToneBackend::onContextState, this);
        // A game has no business starting a sound server.
        if (pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            state = State::ServerLost;
    }

    void openStream()
    {
        wanted = false;
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, SampleRate, 1};
        const TProplist props(pa_proplist_new());
        pa_proplist_sets(props.get(), PA_PROP_MEDIA_ROLE, "game");
        stream.reset(pa_stream_new_with_proplist(context.get(), "Tones", &spec, nullptr, props.get()));
        if (!stream) {
            streamRetryNs = steadyNs() + RetryNs;
            return;
        }
        pa_stream *s = stream.get();
        pa_stream_set_state_callback(s, &TPulseToneBackend::onStreamState, this);
        pa_stream_set_write_callback(s, &TPulseToneBackend::onWrite, this);
        pa_stream_set_underflow_callback(s, &TPulseToneBackend::onUnderflow, this);
        pa_stream_set_latency_update_callback(s, &TPulseToneBackend::onLatencyUpdate, this);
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
        state = State::Opening;
        if (pa_stream_connect_playback(s, nullptr, &attr, flags, nullptr, nullptr) < 0) {
            closeStream();
            streamRetryNs = steadyNs() + RetryNs;
            return;
        }
        streamCount.store(streamCount.load() + 1);
    }

    void closeStream()
    {
        lastRefillNs = 0;
        stream.reset();
        scheduler.reset();
        clock.reset();
        if (state != State::ServerLost && context)
            state = State::Connected;
        streaming.store(false);
        std::atomic_thread_fence(std::memory_order_seq_cst); // pairs with post()
    }

    void dropContext()
    {
        closeStream();
        context.reset();
        state = State::Offline;
        opened.set(false);
        obtainedFrames.store(0);
        obtainedRequest.store(0);
    }

    void fail(const char *why)
    {
        const bool wasOpen = opened.get();
        dropContext();
        // No stream consumes the queue now: what was asked meanwhile is past.
        queue.clear();
        lastAttemptNs = steadyNs();
        if (!reported)
            reportSilence(wasOpen, why);
        reported = true;
    }

    void run()
    {
        pa_mainloop_api *api = pa_mainloop_get_api(loop.get());
        pa_io_event *wakeEvent = api->io_new(api, wakeFd.get(), PA_IO_EVENT_INPUT, &TPulseToneBackend::onWake, this);
        connect();
        while (!quit.load()) {
            stallNotice.say();
            switch (state) {
            case State::ServerLost:
                fail(context ? pa_strerror(pa_context_errno(context.get())) : "no client");
                break;
            case State::StreamLost:
                closeStream();
                streamRetryNs = steadyNs() + RetryNs;
                break;
            case State::Stalled:
                closeStream();
                wanted = true;
                break;
            case State::Quiet: {
                // Notes may have become expected since: hold on if their
                // longer wait has not run out.
                const bool expected = expecting.load();
                if (!queue.empty() || !heldLongEnough(expected)) {
                    state = State::Playing;
                    break;
                }
                closeStream();
                // Expected just now, too late for the check above, and
                // ExpectNotes() saw the stream still running: open again.
                if (!expected && expecting.load())
                    wanted = true;
                break;
            }
            case State::Playing:
                if (!opened.get()) {
                    reported = false;
                    opened.set(true);
                }
                break;
            default:
                break;
            }

            const std::int64_t now = steadyNs();
            int timeoutUs = -1;
            if (state == State::Offline) {
                if (wanted && now - lastAttemptNs >= RetryNs) {
                    connect();
                    continue;
                }
                if (wanted)
                    timeoutUs = int((lastAttemptNs + RetryNs - now) / 1000);
            } else if (state == State::Connected && (!everOpened || wanted || !queue.empty())) {
                // The first stream opens at once, warming the server up for
                // the first tone; later ones when a tone asks.
                if (now >= streamRetryNs) {
                    everOpened = true;
                    openStream();
                    continue;
                }
                timeoutUs = int((streamRetryNs - now) / 1000);
            }
            if (pa_mainloop_prepare(loop.get(), timeoutUs) < 0 || pa_mainloop_poll(loop.get()) < 0 || pa_mainloop_dispatch(loop.get()) < 0)
                break;
        }
        dropContext();
        api->io_free(wakeEvent);
    }

    const TToneDevice::Options options;
    TToneEventQueue queue;
    const TFileDescriptor wakeFd;
    const TMainLoop loop;

    // device thread only; the stream goes before the client, the client before the loop
    TContext context;
    TStream stream;
    State state = State::Offline;
    std::optional<TToneScheduler> scheduler;
    TFrameClock clock;
    bool wanted = false;      // a tone was asked for while no stream ran
    bool everOpened = false;  // since connecting
    bool reported = false;    // the loss of sound is said once until sound is back
    TStallNotice stallNotice; // told by refill(), said by the loop
    std::int64_t lastAttemptNs = 0, streamRetryNs = 0;
    std::int64_t lastRefillNs = 0; // of the stream now open

    std::atomic<bool> quit{false};
    std::atomic<bool> streaming{false};
    std::atomic<bool> expecting{false}; // set by the UI thread, read in refill()
    TOpenFlag opened;
    std::atomic<int> obtainedFrames{0};
    std::atomic<int> obtainedRequest{0};
    std::atomic<int> delayFramesUsed{0};
    std::atomic<int> streamCount{0};
    std::atomic<int> underrunCount{0};
    std::thread worker;
};

} // namespace

std::unique_ptr<TToneBackend> MakePulseToneBackend(const TToneDevice::Options &options)
{
    return std::make_unique<TPulseToneBackend>(options);
}
