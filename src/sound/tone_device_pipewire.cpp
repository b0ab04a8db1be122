#include "sound/tone_device_pipewire.h"

#include "client/pipewire_library.h"
#include "identity/app_identity.h"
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

void FreeStream(pw_stream *s) { Pw().stream_destroy(s); }
void FreeCore(pw_core *c) { Pw().core_disconnect(c); }
void FreeContext(pw_context *c) { Pw().context_destroy(c); }
void FreeThreadLoop(pw_thread_loop *l) { Pw().thread_loop_destroy(l); }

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
// handled) and the graph's data thread, where Process() fills the stream.
// The UI thread only pushes to the lock-free queue and, when the stream is
// not running, signals the control loop.
namespace {

class TPipeWireToneBackend final : public TToneBackend {
public:
    // Shared by the control loop and the data thread. The data thread only
    // moves Starting -> Playing and Playing -> Quiet; the control loop does
    // everything else, outside the client library's callbacks.
    enum class TState {
        Offline,  // not connected; a tone asks again after RetryNs
        Starting, // stream running (or asked to), not yet filled
        Playing,  // the data thread fills the stream
        Quiet,    // silent long enough: pause the stream
        Paused,   // connected, stream inactive: costs nothing, holds no quantum
        Lost,     // the connection or the stream failed: tear down, say so
    };

    explicit TPipeWireToneBackend(const TToneDevice::TOptions &o)
        : Options(o)
        , Latency(std::to_string(o.QuantumFrames) + "/" + std::to_string(SampleRate))
    {
        if (const std::string &why = OpenPipeWireLibrary(); !why.empty()) {
            ReportSilence(false, why.c_str());
            return;
        }
        Pw().init(nullptr, nullptr);
        ThreadLoop.reset(Pw().thread_loop_new(CANTOREL_COMMAND "-sound", nullptr));
        if (!ThreadLoop) {
            ReportSilence(false, "out of resources");
            return;
        }
        Loop = Pw().thread_loop_get_loop(ThreadLoop.get());
        Pw().thread_loop_lock(ThreadLoop.get());
        WakeEvent = pw_loop_add_event(Loop, &TPipeWireToneBackend::OnWake, this);
        DataEvent = pw_loop_add_event(Loop, &TPipeWireToneBackend::OnData, this);
        RetryTimer = pw_loop_add_timer(Loop, &TPipeWireToneBackend::OnTimer, this);
        Pw().thread_loop_unlock(ThreadLoop.get());
        if (!WakeEvent || !DataEvent || !RetryTimer || Pw().thread_loop_start(ThreadLoop.get()) < 0) {
            ReportSilence(false, "out of resources");
            ThreadLoop.reset();
            return;
        }
        // The client, its configuration and the real-time module are set up
        // on the loop's thread: asking for real-time priority may wait.
        pw_loop_signal_event(Loop, WakeEvent);
    }

    ~TPipeWireToneBackend() override
    {
        if (!ThreadLoop)
            return;
        Pw().thread_loop_stop(ThreadLoop.get());
        Stream.reset();
        Live = nullptr;
        Core.reset();
        Context.reset();
        pw_loop_destroy_source(Loop, WakeEvent);
        pw_loop_destroy_source(Loop, DataEvent);
        pw_loop_destroy_source(Loop, RetryTimer);
    }

    void Post(std::uint16_t hz, std::int64_t atNs) override
    {
        Queue.Push({atNs, hz});
        // Pairs with the fence in Pause(): either the control loop sees this
        // event in the queue after it stopped streaming, or we see that it
        // stopped.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!Streaming.load() && ThreadLoop)
            pw_loop_signal_event(Loop, WakeEvent);
    }

    void ExpectNotes(bool expected) override
    {
        Expecting.store(expected, std::memory_order_relaxed);
        // Ready for the first note: a paused stream starts now, in the
        // game's lead-in. Rare, so no need to know whether it is paused.
        if (expected && ThreadLoop)
            pw_loop_signal_event(Loop, WakeEvent);
    }

    // Read by the data thread every cycle: a shorter hold takes effect there.
    void SetAttended(bool attended) override { Attended.store(attended, std::memory_order_relaxed); }

    bool IsOpen() const override { return Opened.Get(); }
    bool WaitUntilOpen(std::chrono::milliseconds timeout) const override { return Opened.Wait(timeout); }
    bool IsStreaming() const override { return Streaming.load(); }
    int BufferFrames() const override { return Quantum.load(std::memory_order_relaxed); }
    int RequestFrames() const override { return Quantum.load(std::memory_order_relaxed); }
    int DelayFrames() const override { return LeadFrames.load(std::memory_order_relaxed); }
    int StreamsOpened() const override { return StreamCount.load(); }
    int Underruns() const override { return UnderrunCount.load(std::memory_order_relaxed); }

    // ---- control loop from here on, except Process()

    static void OnWake(void *user, std::uint64_t)
    {
        auto *self = static_cast<TPipeWireToneBackend *>(user);
        self->Wanted = true;
        self->Step();
    }

    static void OnData(void *user, std::uint64_t) { static_cast<TPipeWireToneBackend *>(user)->Step(); }
    static void OnTimer(void *user, std::uint64_t)
    {
        auto *self = static_cast<TPipeWireToneBackend *>(user);
        self->Wanted = true; // armed only for a tone that found no server
        self->Step();
    }

    static void OnCoreError(void *user, std::uint32_t id, int, int res, const char *message)
    {
        auto *self = static_cast<TPipeWireToneBackend *>(user);
        if (id != PW_ID_CORE || res != -EPIPE)
            return;
        self->Lose(message ? message : "the server went away");
    }

    static void OnStreamState(void *user, pw_stream_state, pw_stream_state now, const char *error)
    {
        auto *self = static_cast<TPipeWireToneBackend *>(user);
        if (now == PW_STREAM_STATE_ERROR)
            self->Lose(error ? error : "stream failed");
        else if (now == PW_STREAM_STATE_UNCONNECTED && self->State.load() != TState::Offline)
            self->Lose("stream disconnected");
    }

    // From a callback of the client library: the work is done in Step().
    void Lose(const char *why)
    {
        LostWhy = why;
        State.store(TState::Lost);
        pw_loop_signal_event(Loop, DataEvent);
    }

    void Step()
    {
        StallNotice.Say();
        switch (State.load()) {
        case TState::Lost:
            Fail();
            break;
        case TState::Quiet:
            Pause();
            // Asked to be ready while the silence ran out: start afresh.
            if (State.load() == TState::Paused && Wanted)
                Resume();
            break;
        case TState::Paused:
            if (Wanted || !Queue.Empty())
                Resume();
            break;
        case TState::Playing:
            if (!Opened.Get()) {
                Reported = false;
                Opened.Set(true);
                ReportPriority();
            }
            break;
        case TState::Offline:
            if (Wanted) {
                const std::int64_t wait = LastAttemptNs + RetryNs - SteadyNs();
                if (LastAttemptNs == 0 || wait <= 0)
                    Connect();
                else
                    ArmRetry(wait);
            }
            break;
        case TState::Starting:
            break;
        }
        Wanted = false;
    }

    void ArmRetry(std::int64_t ns)
    {
        timespec value{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
        pw_loop_update_timer(Loop, RetryTimer, &value, nullptr, false);
    }

    void Connect()
    {
        LastAttemptNs = SteadyNs();
        if (!Context) {
            // The client's real-time module (RTKit where present) raises the
            // data thread, as for any PipeWire client: from 1.2 on it is in
            // client.conf, and asking for client-rt.conf logs a warning.
#if PW_CHECK_VERSION(1, 2, 0)
            const char *config = "client.conf";
#else
            const char *config = "client-rt.conf";
#endif
            Context.reset(Pw().context_new(Loop,
                                           Pw().properties_new(PW_KEY_CONFIG_NAME, config,
                                                               PW_KEY_APP_NAME, CANTOREL_APP_NAME,
                                                               PW_KEY_APP_ID, CANTOREL_APP_ID,
                                                               PW_KEY_APP_ICON_NAME, CANTOREL_COMMAND, nullptr),
                                           0));
            if (!Context) {
                LostWhy = "cannot create a client";
                Fail();
                return;
            }
        }
        Core.reset(Pw().context_connect(Context.get(), nullptr, 0));
        if (!Core) {
            LostWhy = std::strerror(errno);
            Fail();
            return;
        }
        static const pw_core_events coreEvents = [] {
            pw_core_events e{};
            e.version = PW_VERSION_CORE_EVENTS;
            e.error = &TPipeWireToneBackend::OnCoreError;
            return e;
        }();
        CoreListener = {};
        pw_core_add_listener(Core.get(), &CoreListener, &coreEvents, this);

        pw_properties *props = Pw().properties_new(
            PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE, "Game",
            PW_KEY_APP_NAME, CANTOREL_APP_NAME, PW_KEY_APP_ID, CANTOREL_APP_ID, PW_KEY_APP_ICON_NAME, CANTOREL_COMMAND,
            PW_KEY_NODE_NAME, CANTOREL_COMMAND, PW_KEY_NODE_LATENCY, Latency.c_str(), nullptr);
        Stream.reset(Pw().stream_new(Core.get(), "Tones", props));
        Live = Stream.get();
        if (!Stream) {
            LostWhy = "cannot create a stream";
            Fail();
            return;
        }
        static const pw_stream_events streamEvents = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.state_changed = &TPipeWireToneBackend::OnStreamState;
            e.process = &TPipeWireToneBackend::OnProcess;
            return e;
        }();
        StreamListener = {};
        Pw().stream_add_listener(Stream.get(), &StreamListener, &streamEvents, this);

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
        State.store(TState::Starting);
        const auto flags = pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
        if (Pw().stream_connect(Stream.get(), PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) < 0) {
            LostWhy = "cannot connect a stream";
            Fail();
            return;
        }
        PublishStreaming();
    }

    // Counted before it shows as streaming, so that whoever sees it streaming
    // also sees it counted.
    void PublishStreaming()
    {
        StreamCount.fetch_add(1);
        Streaming.store(true);
    }

    void Pause()
    {
        Streaming.store(false);
        std::atomic_thread_fence(std::memory_order_seq_cst); // pairs with Post()
        if (!Queue.Empty()) {
            Streaming.store(true);
            State.store(TState::Playing);
            return;
        }
        State.store(TState::Paused);
        Pw().stream_set_active(Stream.get(), false);
    }

    void Resume()
    {
        State.store(TState::Starting);
        Pw().stream_set_active(Stream.get(), true);
        PublishStreaming();
    }

    void Fail()
    {
        const bool wasOpen = Opened.Get();
        Stream.reset(); // waits for the data thread: it is done with the queue and the stream
        Live = nullptr;
        Core.reset();
        State.store(TState::Offline);
        Streaming.store(false);
        Opened.Set(false);
        Quantum.store(0);
        // No stream consumes the queue now: what was asked meanwhile is past.
        Queue.Clear();
        if (!Reported)
            ReportSilence(wasOpen, LostWhy.c_str());
        Reported = true;
    }

    void ReportPriority()
    {
        if (PriorityReported)
            return;
        PriorityReported = true;
        const int policy = DataPolicy.load();
        if (policy == SCHED_FIFO || policy == SCHED_RR)
            return;
        std::fprintf(stderr,
                     CANTOREL_LOG_PREFIX "the sound thread got no real-time priority (normal scheduling, nice %d); "
                                         "notes may break up on a busy machine.\n",
                     DataNice.load());
    }

    // ---- the data thread: no allocation, no locks, no logging

    static void OnProcess(void *user) { static_cast<TPipeWireToneBackend *>(user)->Process(); }

    void Process()
    {
        pw_stream *s = Live;
        pw_buffer *b = Pw().stream_dequeue_buffer(s);
        if (!b) {
            UnderrunCount.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        spa_data &data = b->buffer->datas[0];
        auto *out = static_cast<float *>(data.data);
        if (!out) {
            Pw().stream_queue_buffer(s, b);
            return;
        }
        const std::uint32_t capacity = data.maxsize / sizeof(float);
        std::uint32_t frames = b->requested ? std::uint32_t(b->requested) : std::uint32_t(Options.QuantumFrames);
        frames = std::min(frames, capacity);

        pw_time t{};
        const bool timed = Pw().stream_get_time_n(s, &t, sizeof t) == 0 && t.rate.denom != 0;
        TState now = State.load(std::memory_order_acquire);
        if (now == TState::Starting && timed) {
            Begin(frames, t);
            now = TState::Playing;
        }
        if ((now == TState::Playing || now == TState::Quiet) && Scheduler && timed) {
            Follow(frames, t);
            Scheduler->Render(out, frames, Clock.OriginNs() - LeadNs(), SteadyNs() - LeadNs());
            if (StallNotice.Heard(Scheduler->DroppingStalls()))
                pw_loop_signal_event(Loop, DataEvent);
            const int holdMs = HoldMs(Expecting.load(std::memory_order_relaxed), Attended.load(std::memory_order_relaxed),
                                      Options.ExpectedCloseMs, Options.IdleCloseMs, Options.UnattendedCloseMs);
            if (now == TState::Playing && holdMs >= 0 && Scheduler->QuietFrames() >= std::int64_t(holdMs) * SampleRate / 1000) {
                TState playing = TState::Playing;
                if (State.compare_exchange_strong(playing, TState::Quiet))
                    pw_loop_signal_event(Loop, DataEvent);
            }
        } else {
            // Paused or lost while a cycle was under way: the queue waits.
            std::memset(out, 0, frames * sizeof(float));
        }
        data.chunk->offset = 0;
        data.chunk->stride = sizeof(float);
        data.chunk->size = frames * sizeof(float);
        b->size = frames;
        Pw().stream_queue_buffer(s, b);
    }

    // First cycle of a running stream: a fresh timeline.
    void Begin(std::uint32_t frames, const pw_time &t)
    {
        // The voice is silent here (the stream paused only in silence), so
        // nothing is cut; delay 0, the lead is applied through the origin.
        Scheduler.emplace(Queue, SampleRate, 0, Options.Scheduled);
        StallNotice.Restart();
        Clock.Reset();
        Lead = WantedLead(frames, t);
        LastTicks = t.ticks;
        LastFrames = frames;
        if (DataPolicy.load(std::memory_order_relaxed) < 0) {
            DataPolicy.store(sched_getscheduler(0) & ~SCHED_RESET_ON_FORK);
            DataNice.store(getpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid))));
        }
        TState starting = TState::Starting;
        State.compare_exchange_strong(starting, TState::Playing);
        pw_loop_signal_event(Loop, DataEvent);
    }

    // Delay from the cycle's start to the first frame of its buffer being
    // heard: the graph's delay to the device plus what waits in the stream.
    static std::int64_t HeadDelayNs(const pw_time &t)
    {
        return TicksToNs(t.delay, t.rate) + std::int64_t(t.buffered + t.queued) * 1'000'000'000 / SampleRate;
    }

    // A tone asked just after a cycle started waits for the next one, a
    // quantum later, whose first frame is heard the head delay after that.
    int WantedLead(std::uint32_t frames, const pw_time &t) const
    {
        if (Options.DelayFrames >= 0)
            return Options.DelayFrames;
        return int(frames) + int(HeadDelayNs(t) * SampleRate / 1'000'000'000) + MarginFrames;
    }

    std::int64_t LeadNs() const { return std::int64_t(Lead) * 1'000'000'000 / SampleRate; }

    // Every cycle: where the stream's frame 0 is heard, from the graph's
    // clock, and the lead the current quantum needs. The lead changes only
    // in a silence, so no sounding note is lengthened or cut by it.
    void Follow(std::uint32_t frames, const pw_time &t)
    {
        const std::int64_t rendered = Scheduler->RenderedFrames();
        const std::int64_t headNs = t.now + HeadDelayNs(t);
        Clock.Observe(headNs - rendered * 1'000'000'000 / SampleRate);

        // A cycle missed: the graph's clock went on further than what we gave it.
        const std::int64_t expectedNs = std::int64_t(LastFrames) * 1'000'000'000 / SampleRate;
        if (t.ticks > LastTicks && TicksToNs(std::int64_t(t.ticks - LastTicks), t.rate) > expectedNs * 3 / 2 + 500'000)
            UnderrunCount.fetch_add(1, std::memory_order_relaxed);
        LastTicks = t.ticks;
        LastFrames = frames;

        const int wanted = WantedLead(frames, t);
        if (wanted != Lead && Scheduler->Voice().Silent() && Queue.Empty() && (wanted > Lead + MarginFrames / 2 || wanted < Lead - MarginFrames))
            Lead = wanted;
        Quantum.store(int(frames), std::memory_order_relaxed);
        LeadFrames.store(Lead, std::memory_order_relaxed);
    }

    const TToneDevice::TOptions Options;
    const std::string Latency;
    TToneEventQueue Queue;

    // Declared in the order they are made; freed in reverse.
    TThreadLoop ThreadLoop;
    pw_loop *Loop = nullptr;
    spa_source *WakeEvent = nullptr;
    spa_source *DataEvent = nullptr;
    spa_source *RetryTimer = nullptr;
    TContext Context;
    TCore Core;
    TStream Stream;
    pw_stream *Live = nullptr; // the stream, for the data thread; cleared once it is destroyed
    spa_hook CoreListener{};
    spa_hook StreamListener{};

    std::atomic<TState> State{TState::Offline};
    std::atomic<bool> Streaming{false};
    TStallNotice StallNotice;
    std::atomic<bool> Expecting{false}; // set by the UI thread, read by the data thread
    std::atomic<bool> Attended{true};   // the same

    // control loop only
    bool Wanted = false;
    bool Reported = false;
    bool PriorityReported = false;
    std::string LostWhy;
    std::int64_t LastAttemptNs = 0;

    // data thread only
    std::optional<TToneScheduler> Scheduler;
    TFrameClock Clock;
    int Lead = 0;
    std::uint64_t LastTicks = 0;
    std::uint32_t LastFrames = 0;

    TOpenFlag Opened;
    std::atomic<int> DataPolicy{-1};
    std::atomic<int> DataNice{0};
    std::atomic<int> Quantum{0};
    std::atomic<int> LeadFrames{0};
    std::atomic<int> StreamCount{0};
    std::atomic<int> UnderrunCount{0};
};

} // namespace

std::unique_ptr<TToneBackend> MakePipeWireToneBackend(const TToneDevice::TOptions &options)
{
    return std::make_unique<TPipeWireToneBackend>(options);
}
