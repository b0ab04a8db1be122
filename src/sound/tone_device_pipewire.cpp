#include "sound/tone_device_pipewire.h"

#include "sound/frame_clock.h"
#include "sound/server_handle.h"
#include "sound/tone_event_queue.h"
#include "sound/tone_scheduler.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/raw-utils.h>
#include <spa/pod/builder.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

using namespace tone_backend;

namespace {

// Room for a graph cycle that starts late. With the data thread at
// real-time priority the cycles keep to the graph's clock.
constexpr int MarginFrames = SampleRate / 1000;

void FreeStream(pw_stream *s) { pw_stream_destroy(s); }
void FreeCore(pw_core *c) { pw_core_disconnect(c); }
void FreeContext(pw_context *c) { pw_context_destroy(c); }
void FreeThreadLoop(pw_thread_loop *l) { pw_thread_loop_destroy(l); }

using TThreadLoop = THandle<pw_thread_loop, FreeThreadLoop>;
using TContext = THandle<pw_context, FreeContext>;
using TCore = THandle<pw_core, FreeCore>;
using TStream = THandle<pw_stream, FreeStream>;

std::int64_t TicksToNs(std::int64_t ticks, const spa_fraction &rate)
{
    return ticks * std::int64_t(rate.num) * 1'000'000'000 / std::int64_t(rate.denom);
}

} // namespace

// Two threads of the client library: its control loop (a pw_thread_loop of
// ours, where the server's messages, our wake-ups and the retry timer are
// handled) and the graph's data thread, where process() fills the stream.
// The UI thread only pushes to the lock-free queue and, when the stream is
// not running, signals the control loop.
namespace {

class TPipeWireToneBackend final : public TToneBackend {
public:
    // Shared by the control loop and the data thread. The data thread only
    // moves Starting -> Playing and Playing -> Quiet; the control loop does
    // everything else, outside the client library's callbacks.
    enum class State {
        Offline,  // not connected; a tone asks again after RetryNs
        Starting, // stream running (or asked to), not yet filled
        Playing,  // the data thread fills the stream
        Quiet,    // silent long enough: pause the stream
        Paused,   // connected, stream inactive: costs nothing, holds no quantum
        Lost,     // the connection or the stream failed: tear down, say so
    };

    explicit TPipeWireToneBackend(const TToneDevice::Options &o)
        : options(o)
        , latency(std::to_string(o.quantumFrames) + "/" + std::to_string(SampleRate))
    {
        pw_init(nullptr, nullptr);
        threadLoop.reset(pw_thread_loop_new("cantorel-sound", nullptr));
        if (!threadLoop) {
            reportSilence(false, "out of resources");
            return;
        }
        loop = pw_thread_loop_get_loop(threadLoop.get());
        pw_thread_loop_lock(threadLoop.get());
        wakeEvent = pw_loop_add_event(loop, &TPipeWireToneBackend::onWake, this);
        dataEvent = pw_loop_add_event(loop, &TPipeWireToneBackend::onData, this);
        retryTimer = pw_loop_add_timer(loop, &TPipeWireToneBackend::onTimer, this);
        pw_thread_loop_unlock(threadLoop.get());
        if (!wakeEvent || !dataEvent || !retryTimer || pw_thread_loop_start(threadLoop.get()) < 0) {
            reportSilence(false, "out of resources");
            threadLoop.reset();
            return;
        }
        // The client, its configuration and the real-time module are set up
        // on the loop's thread: asking for real-time priority may wait.
        pw_loop_signal_event(loop, wakeEvent);
    }

    ~TPipeWireToneBackend() override
    {
        if (!threadLoop)
            return;
        pw_thread_loop_stop(threadLoop.get());
        stream.reset();
        live = nullptr;
        core.reset();
        context.reset();
        pw_loop_destroy_source(loop, wakeEvent);
        pw_loop_destroy_source(loop, dataEvent);
        pw_loop_destroy_source(loop, retryTimer);
    }

    void post(std::uint16_t hz, std::int64_t atNs) override
    {
        queue.push({atNs, hz});
        // Pairs with the fence in pause(): either the control loop sees this
        // event in the queue after it stopped streaming, or we see that it
        // stopped.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!streaming.load() && threadLoop)
            pw_loop_signal_event(loop, wakeEvent);
    }

    void ExpectNotes(bool expected) override
    {
        expecting.store(expected, std::memory_order_relaxed);
        // Ready for the first note: a paused stream starts now, in the
        // game's lead-in. Rare, so no need to know whether it is paused.
        if (expected && threadLoop)
            pw_loop_signal_event(loop, wakeEvent);
    }

    bool isOpen() const override { return opened.get(); }
    bool waitUntilOpen(std::chrono::milliseconds timeout) const override { return opened.wait(timeout); }
    bool isStreaming() const override { return streaming.load(); }
    int bufferFrames() const override { return quantum.load(std::memory_order_relaxed); }
    int requestFrames() const override { return quantum.load(std::memory_order_relaxed); }
    int delayFrames() const override { return leadFrames.load(std::memory_order_relaxed); }
    int streamsOpened() const override { return streamCount.load(); }
    int underruns() const override { return underrunCount.load(std::memory_order_relaxed); }

    // ---- control loop from here on, except process()

    static void onWake(void *user, std::uint64_t)
    {
        auto *self = static_cast<TPipeWireToneBackend *>(user);
        self->wanted = true;
        self->step();
    }

    static void onData(void *user, std::uint64_t) { static_cast<TPipeWireToneBackend *>(user)->step(); }
    static void onTimer(void *user, std::uint64_t)
    {
        auto *self = static_cast<TPipeWireToneBackend *>(user);
        self->wanted = true; // armed only for a tone that found no server
        self->step();
    }

    static void onCoreError(void *user, std::uint32_t id, int, int res, const char *message)
    {
        auto *self = static_cast<TPipeWireToneBackend *>(user);
        if (id != PW_ID_CORE || res != -EPIPE)
            return;
        self->lose(message ? message : "the server went away");
    }

    static void onStreamState(void *user, pw_stream_state, pw_stream_state now, const char *error)
    {
        auto *self = static_cast<TPipeWireToneBackend *>(user);
        if (now == PW_STREAM_STATE_ERROR)
            self->lose(error ? error : "stream failed");
        else if (now == PW_STREAM_STATE_UNCONNECTED && self->state.load() != State::Offline)
            self->lose("stream disconnected");
    }

    // From a callback of the client library: the work is done in step().
    void lose(const char *why)
    {
        lostWhy = why;
        state.store(State::Lost);
        pw_loop_signal_event(loop, dataEvent);
    }

    void step()
    {
        stallNotice.say();
        switch (state.load()) {
        case State::Lost:
            fail();
            break;
        case State::Quiet:
            pause();
            // Asked to be ready while the silence ran out: start afresh.
            if (state.load() == State::Paused && wanted)
                resume();
            break;
        case State::Paused:
            if (wanted || !queue.empty())
                resume();
            break;
        case State::Playing:
            if (!opened.get()) {
                reported = false;
                opened.set(true);
                reportPriority();
            }
            break;
        case State::Offline:
            if (wanted) {
                const std::int64_t wait = lastAttemptNs + RetryNs - steadyNs();
                if (lastAttemptNs == 0 || wait <= 0)
                    connect();
                else
                    armRetry(wait);
            }
            break;
        case State::Starting:
            break;
        }
        wanted = false;
    }

    void armRetry(std::int64_t ns)
    {
        timespec value{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
        pw_loop_update_timer(loop, retryTimer, &value, nullptr, false);
    }

    void connect()
    {
        lastAttemptNs = steadyNs();
        if (!context) {
            // client-rt.conf: the client's real-time module (RTKit where
            // present) raises the data thread, as for any PipeWire client.
            context.reset(pw_context_new(loop,
                                         pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf",
                                                           PW_KEY_APP_NAME, "Cantorel",
                                                           PW_KEY_APP_ID, "org.example.cantorel",
                                                           PW_KEY_APP_ICON_NAME, "cantorel", nullptr),
                                         0));
            if (!context) {
                lostWhy = "cannot create a client";
                fail();
                return;
            }
        }
        core.reset(pw_context_connect(context.get(), nullptr, 0));
        if (!core) {
            lostWhy = std::strerror(errno);
            fail();
            return;
        }
        static const pw_core_events coreEvents = [] {
            pw_core_events e{};
            e.version = PW_VERSION_CORE_EVENTS;
            e.error = &TPipeWireToneBackend::onCoreError;
            return e;
        }();
        coreListener = {};
        pw_core_add_listener(core.get(), &coreListener, &coreEvents, this);

        pw_properties *props = pw_properties_new(
            PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE, "Game",
            PW_KEY_APP_NAME, "Cantorel", PW_KEY_APP_ID, "org.example.cantorel", PW_KEY_APP_ICON_NAME, "cantorel",
            PW_KEY_NODE_NAME, "cantorel", PW_KEY_NODE_LATENCY, latency.c_str(), nullptr);
        stream.reset(pw_stream_new(core.get(), "Tones", props));
        live = stream.get();
        if (!stream) {
            lostWhy = "cannot create a stream";
            fail();
            return;
        }
        static const pw_stream_events streamEvents = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.state_changed = &TPipeWireToneBackend::onStreamState;
            e.process = &TPipeWireToneBackend::onProcess;
            return e;
        }();
        streamListener = {};
        pw_stream_add_listener(stream.get(), &streamListener, &streamEvents, this);

        // 48 kHz whatever the graph runs at: a graph that changes its rate
        // resamples us, so a sounding note keeps its voice.
        std::uint8_t buffer[512];
        spa_pod_builder builder{};
        spa_pod_builder_init(&builder, buffer, sizeof buffer);
        spa_audio_info_raw info{};
        info.format = SPA_AUDIO_FORMAT_F32;
        info.rate = SampleRate;
        info.channels = 1;
        info.position[0] = SPA_AUDIO_CHANNEL_MONO;
        const spa_pod *params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
        state.store(State::Starting);
        streaming.store(true);
        const auto flags = pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
        if (pw_stream_connect(stream.get(), PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) < 0) {
            lostWhy = "cannot connect a stream";
            fail();
            return;
        }
        streamCount.store(streamCount.load() + 1);
    }

    void pause()
    {
        streaming.store(false);
        std::atomic_thread_fence(std::memory_order_seq_cst); // pairs with post()
        if (!queue.empty()) {
            streaming.store(true);
            state.store(State::Playing);
            return;
        }
        state.store(State::Paused);
        pw_stream_set_active(stream.get(), false);
    }

    void resume()
    {
        state.store(State::Starting);
        streaming.store(true);
        pw_stream_set_active(stream.get(), true);
        streamCount.store(streamCount.load() + 1);
    }

    void fail()
    {
        const bool wasOpen = opened.get();
        stream.reset(); // waits for the data thread: it is done with the queue and the stream
        live = nullptr;
        core.reset();
        state.store(State::Offline);
        streaming.store(false);
        opened.set(false);
        quantum.store(0);
        // No stream consumes the queue now: what was asked meanwhile is past.
        queue.clear();
        if (!reported)
            reportSilence(wasOpen, lostWhy.c_str());
        reported = true;
    }

    void reportPriority()
    {
        if (priorityReported)
            return;
        priorityReported = true;
        const int policy = dataPolicy.load();
        if (policy == SCHED_FIFO || policy == SCHED_RR)
            return;
        std::fprintf(stderr,
                     "Cantorel: the sound thread got no real-time priority (normal scheduling, nice %d); "
                     "notes may break up on a busy machine.\n",
                     dataNice.load());
    }

    // ---- the data thread: no allocation, no locks, no logging

    static void onProcess(void *user) { static_cast<TPipeWireToneBackend *>(user)->process(); }

    void process()
    {
        pw_stream *s = live;
        pw_buffer *b = pw_stream_dequeue_buffer(s);
        if (!b) {
            underrunCount.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        spa_data &data = b->buffer->datas[0];
        auto *out = static_cast<float *>(data.data);
        if (!out) {
            pw_stream_queue_buffer(s, b);
            return;
        }
        const std::uint32_t capacity = data.maxsize / sizeof(float);
        std::uint32_t frames = b->requested ? std::uint32_t(b->requested) : std::uint32_t(options.quantumFrames);
        frames = std::min(frames, capacity);

        pw_time t{};
        const bool timed = pw_stream_get_time_n(s, &t, sizeof t) == 0 && t.rate.denom != 0;
        State now = state.load(std::memory_order_acquire);
        if (now == State::Starting && timed) {
            begin(frames, t);
            now = State::Playing;
        }
        if ((now == State::Playing || now == State::Quiet) && scheduler && timed) {
            follow(frames, t);
            scheduler->render(out, frames, clock.originNs() - leadNs(), steadyNs() - leadNs());
            if (stallNotice.heard(scheduler->droppingStalls()))
                pw_loop_signal_event(loop, dataEvent);
            const int holdMs = expecting.load(std::memory_order_relaxed) ? options.expectedCloseMs : options.idleCloseMs;
            if (now == State::Playing && holdMs >= 0 && scheduler->quietFrames() >= std::int64_t(holdMs) * SampleRate / 1000) {
                State playing = State::Playing;
                if (state.compare_exchange_strong(playing, State::Quiet))
                    pw_loop_signal_event(loop, dataEvent);
            }
        } else {
            // Paused or lost while a cycle was under way: the queue waits.
            std::memset(out, 0, frames * sizeof(float));
        }
        data.chunk->offset = 0;
        data.chunk->stride = sizeof(float);
        data.chunk->size = frames * sizeof(float);
        b->size = frames;
        pw_stream_queue_buffer(s, b);
    }

    // First cycle of a running stream: a fresh timeline.
    void begin(std::uint32_t frames, const pw_time &t)
    {
        // The voice is silent here (the stream paused only in silence), so
        // nothing is cut; delay 0, the lead is applied through the origin.
        scheduler.emplace(queue, SampleRate, 0, options.scheduled);
        stallNotice.restart();
        clock.reset();
        lead = wantedLead(frames, t);
        lastTicks = t.ticks;
        lastFrames = frames;
        if (dataPolicy.load(std::memory_order_relaxed) < 0) {
            dataPolicy.store(sched_getscheduler(0) & ~SCHED_RESET_ON_FORK);
            dataNice.store(getpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid))));
        }
        State starting = State::Starting;
        state.compare_exchange_strong(starting, State::Playing);
        pw_loop_signal_event(loop, dataEvent);
    }

    // Delay from the cycle's start to the first frame of its buffer being
    // heard: the graph's delay to the device plus what waits in the stream.
    static std::int64_t headDelayNs(const pw_time &t)
    {
        return TicksToNs(t.delay, t.rate) + std::int64_t(t.buffered + t.queued) * 1'000'000'000 / SampleRate;
    }

    // A tone asked just after a cycle started waits for the next one, a
    // quantum later, whose first frame is heard the head delay after that.
    int wantedLead(std::uint32_t frames, const pw_time &t) const
    {
        if (options.delayFrames >= 0)
            return options.delayFrames;
        return int(frames) + int(headDelayNs(t) * SampleRate / 1'000'000'000) + MarginFrames;
    }

    std::int64_t leadNs() const { return std::int64_t(lead) * 1'000'000'000 / SampleRate; }

    // Every cycle: where the stream's frame 0 is heard, from the graph's
    // clock, and the lead the current quantum needs. The lead changes only
    // in a silence, so no sounding note is lengthened or cut by it.
    void follow(std::uint32_t frames, const pw_time &t)
    {
        const std::int64_t rendered = scheduler->renderedFrames();
        const std::int64_t headNs = t.now + headDelayNs(t);
        clock.observe(headNs - rendered * 1'000'000'000 / SampleRate);

        // A cycle missed: the graph's clock went on further than what we gave it.
        const std::int64_t expectedNs = std::int64_t(lastFrames) * 1'000'000'000 / SampleRate;
        if (t.ticks > lastTicks && TicksToNs(std::int64_t(t.ticks - lastTicks), t.rate) > expectedNs * 3 / 2 + 500'000)
            underrunCount.fetch_add(1, std::memory_order_relaxed);
        lastTicks = t.ticks;
        lastFrames = frames;

        const int wanted = wantedLead(frames, t);
        if (wanted != lead && scheduler->voice().silent() && queue.empty() && (wanted > lead + MarginFrames / 2 || wanted < lead - MarginFrames))
            lead = wanted;
        quantum.store(int(frames), std::memory_order_relaxed);
        leadFrames.store(lead, std::memory_order_relaxed);
    }

    const TToneDevice::Options options;
    const std::string latency;
    TToneEventQueue queue;

    // Declared in the order they are made; freed in reverse.
    TThreadLoop threadLoop;
    pw_loop *loop = nullptr;
    spa_source *wakeEvent = nullptr;
    spa_source *dataEvent = nullptr;
    spa_source *retryTimer = nullptr;
    TContext context;
    TCore core;
    TStream stream;
    pw_stream *live = nullptr; // the stream, for the data thread; cleared once it is destroyed
    spa_hook coreListener{};
    spa_hook streamListener{};

    std::atomic<State> state{State::Offline};
    std::atomic<bool> streaming{false};
    TStallNotice stallNotice;
    std::atomic<bool> expecting{false}; // set by the UI thread, read by the data thread

    // control loop only
    bool wanted = false;
    bool reported = false;
    bool priorityReported = false;
    std::string lostWhy;
    std::int64_t lastAttemptNs = 0;

    // data thread only
    std::optional<TToneScheduler> scheduler;
    TFrameClock clock;
    int lead = 0;
    std::uint64_t lastTicks = 0;
    std::uint32_t lastFrames = 0;

    TOpenFlag opened;
    std::atomic<int> dataPolicy{-1};
    std::atomic<int> dataNice{0};
    std::atomic<int> quantum{0};
    std::atomic<int> leadFrames{0};
    std::atomic<int> streamCount{0};
    std::atomic<int> underrunCount{0};
};

} // namespace

std::unique_ptr<TToneBackend> MakePipeWireToneBackend(const TToneDevice::Options &options)
{
    return std::make_unique<TPipeWireToneBackend>(options);
}
