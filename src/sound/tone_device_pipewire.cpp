#include "sound/tone_device_pipewire.h"

#include "client/pipewire_audio_format.h"
#include "client/pipewire_objects.h"
#include "identity/app_identity.h"
#include "sound/frame_clock.h"
#include "sound/tone_backend.h"
#include "sound/tone_scheduler.h"

#include <pipewire/pipewire.h>
#include <spa/pod/builder.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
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
    explicit TPipeWireToneBackend(const TToneDevice::TOptions &o)
        : TToneBackend(o)
        , FLatency(std::to_string(o.QuantumFrames) + "/" + std::to_string(SampleRate))
    {
        if (const std::string &why = OpenPipeWireLibrary(); !why.empty()) {
            ReportSilence(false, why.c_str());
            return;
        }
        Pw().init(nullptr, nullptr);
        FThreadLoop.reset(Pw().thread_loop_new(CANTOREL_COMMAND "-sound", nullptr));
        if (!FThreadLoop) {
            ReportSilence(false, "out of resources");
            return;
        }
        FLoop = Pw().thread_loop_get_loop(FThreadLoop.get());
        Pw().thread_loop_lock(FThreadLoop.get());
        FWakeEvent = AddPwEvent(FLoop, &TPipeWireToneBackend::OnWake, this);
        FDataEvent = AddPwEvent(FLoop, &TPipeWireToneBackend::OnData, this);
        FRetryTimer = AddPwTimer(FLoop, &TPipeWireToneBackend::OnData, this);
        Pw().thread_loop_unlock(FThreadLoop.get());
        if (!FWakeEvent || !FDataEvent || !FRetryTimer || Pw().thread_loop_start(FThreadLoop.get()) < 0) {
            ReportSilence(false, "out of resources");
            return;
        }
        FStarted = true;
        // The client, its configuration and the real-time module are set up
        // on the loop's thread: asking for real-time priority may wait.
        pw_loop_signal_event(FLoop, FWakeEvent.get());
    }

    // The loop's thread stops first; the members then go in reverse order.
    ~TPipeWireToneBackend() override
    {
        if (FThreadLoop)
            Pw().thread_loop_stop(FThreadLoop.get());
    }

private:
    void Wake() override
    {
        if (FStarted)
            pw_loop_signal_event(FLoop, FWakeEvent.get());
    }

    // ---- control loop from here on, except Process()

    static void OnWake(void *user, std::uint64_t)
    {
        auto *self = static_cast<TPipeWireToneBackend *>(user);
        self->Policy().Asked();
        self->Step();
    }

    // The data thread's news, a loss, or the retry gate opening.
    static void OnData(void *user, std::uint64_t) { static_cast<TPipeWireToneBackend *>(user)->Step(); }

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
        else if (now == PW_STREAM_STATE_UNCONNECTED)
            self->Lose("stream disconnected");
    }

    // From a callback of the client library: the work is done in Step().
    // A failed stream takes the connection with it.
    void Lose(const char *why)
    {
        Policy().ServerLost(why);
        pw_loop_signal_event(FLoop, FDataEvent.get());
    }

    void Step()
    {
        const std::int64_t wakeNs = StepPolicy();
        if (wakeNs != 0) {
            const std::int64_t ns = std::max<std::int64_t>(wakeNs - SteadyNs(), 1);
            timespec value{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
            pw_loop_update_timer(FLoop, FRetryTimer.get(), &value, nullptr, false);
        }
        if (Policy().Open())
            ReportPriority();
    }

    void Connect() override
    {
        if (!FContext) {
            FContext = NewPwClientContext(FLoop);
            if (!FContext) {
                Policy().ServerLost("cannot create a client");
                return;
            }
        }
        FCore.reset(Pw().context_connect(FContext.get(), nullptr, 0));
        if (!FCore) {
            Policy().ServerLost(std::strerror(errno));
            return;
        }
        static const pw_core_events coreEvents = [] {
            pw_core_events e{};
            e.version = PW_VERSION_CORE_EVENTS;
            e.error = &TPipeWireToneBackend::OnCoreError;
            return e;
        }();
        FCoreListener = {};
        pw_core_add_listener(FCore.get(), &FCoreListener, &coreEvents, this);
        // A lost server shows as a core error later.
        Policy().Connected();
    }

    void StartStream() override
    {
        // The first cycle begins a fresh timeline.
        FFresh.store(true);
        if (FStream) {
            Pw().stream_set_active(FStream.get(), true);
            return;
        }
        pw_properties *props = Pw().properties_new(
            PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE, "Game",
            PW_KEY_APP_NAME, CANTOREL_APP_NAME, PW_KEY_APP_ID, CANTOREL_APP_ID, PW_KEY_APP_ICON_NAME, CANTOREL_COMMAND,
            PW_KEY_NODE_NAME, CANTOREL_COMMAND, PW_KEY_NODE_LATENCY, FLatency.c_str(), nullptr);
        FStream.reset(Pw().stream_new(FCore.get(), "Tones", props));
        FLive = FStream.get();
        if (!FStream) {
            Policy().ServerLost("cannot create a stream");
            return;
        }
        static const pw_stream_events streamEvents = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.state_changed = &TPipeWireToneBackend::OnStreamState;
            e.process = &TPipeWireToneBackend::OnProcess;
            return e;
        }();
        FStreamListener = {};
        Pw().stream_add_listener(FStream.get(), &FStreamListener, &streamEvents, this);

        // 48 kHz whatever the graph runs at: a graph that changes its rate
        // resamples us, so a sounding note keeps its voice.
        std::uint8_t buffer[512];
        spa_pod_builder builder{};
        spa_pod_builder_init(&builder, buffer, sizeof buffer);
        const spa_pod *params[1] = {MonoFloatFormat(builder, SampleRate)};
        const auto flags = pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
        if (Pw().stream_connect(FStream.get(), PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) < 0)
            Policy().ServerLost("cannot connect a stream");
    }

    // Paused, it costs nothing and holds no quantum.
    void LetGo() override { Pw().stream_set_active(FStream.get(), false); }

    void Drop() override
    {
        FStream.reset(); // waits for the data thread: it is done with the queue and the stream
        FLive = nullptr;
        FCore.reset();
        SetObtained(0, 0);
    }

    void ReportPriority()
    {
        if (FPriorityReported)
            return;
        FPriorityReported = true;
        const int policy = FDataPolicy.load();
        if (policy == SCHED_FIFO || policy == SCHED_RR)
            return;
        std::fprintf(stderr,
                     CANTOREL_LOG_PREFIX "the sound thread got no real-time priority (normal scheduling, nice %d); "
                                         "notes may break up on a busy machine.\n",
                     FDataNice.load());
    }

    // ---- the data thread: no allocation, no locks, no logging

    static void OnProcess(void *user) { static_cast<TPipeWireToneBackend *>(user)->Process(); }

    void Process()
    {
        pw_stream *s = FLive;
        pw_buffer *b = Pw().stream_dequeue_buffer(s);
        if (!b) {
            CountUnderrun();
            return;
        }
        spa_data &data = b->buffer->datas[0];
        auto *out = static_cast<float *>(data.data);
        if (!out) {
            Pw().stream_queue_buffer(s, b);
            return;
        }
        const std::uint32_t capacity = data.maxsize / sizeof(float);
        std::uint32_t frames = b->requested ? std::uint32_t(b->requested) : std::uint32_t(Options().QuantumFrames);
        frames = std::min(frames, capacity);

        pw_time t{};
        const bool timed = Pw().stream_get_time_n(s, &t, sizeof t) == 0 && t.rate.denom != 0;
        // Stopped while a cycle was under way, or not yet begun: the queue waits.
        const bool running = Policy().Streaming() && timed;
        if (running && FFresh.load(std::memory_order_acquire))
            Begin(frames, t);
        if (running && FScheduler && !FFresh.load(std::memory_order_relaxed)) {
            Follow(frames, t);
            FScheduler->Render(out, frames, FClock.OriginNs() - LeadNs(), SteadyNs() - LeadNs(), Options().Voices);
            const bool stalled = StallNotice().Heard(FScheduler->DroppingStalls());
            if (Policy().Quiet(FScheduler->QuietFrames()) || stalled)
                pw_loop_signal_event(FLoop, FDataEvent.get());
        } else {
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
        FScheduler.emplace(Queue(), SampleRate, 0, Options().Scheduled, MarginFrames);
        StallNotice().Restart();
        FClock.Reset();
        FLead = WantedLead(frames, t);
        FLastTicks = t.ticks;
        FLastFrames = frames;
        if (FDataPolicy.load(std::memory_order_relaxed) < 0) {
            FDataPolicy.store(sched_getscheduler(0) & ~SCHED_RESET_ON_FORK);
            FDataNice.store(getpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid))));
        }
        FFresh.store(false, std::memory_order_relaxed);
        if (Policy().Filled())
            pw_loop_signal_event(FLoop, FDataEvent.get());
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
        if (Options().DelayFrames >= 0)
            return Options().DelayFrames;
        return int(frames) + int(HeadDelayNs(t) * SampleRate / 1'000'000'000) + MarginFrames;
    }

    std::int64_t LeadNs() const { return std::int64_t(FLead) * 1'000'000'000 / SampleRate; }

    // Every cycle: where the stream's frame 0 is heard, from the graph's
    // clock, and the lead the current quantum needs. The lead changes only
    // in a silence, so no sounding note is lengthened or cut by it.
    void Follow(std::uint32_t frames, const pw_time &t)
    {
        const std::int64_t rendered = FScheduler->RenderedFrames();
        const std::int64_t headNs = t.now + HeadDelayNs(t);
        FClock.Observe(headNs - rendered * 1'000'000'000 / SampleRate);

        // A cycle missed: the graph's clock went on further than what we gave it.
        const std::int64_t expectedNs = std::int64_t(FLastFrames) * 1'000'000'000 / SampleRate;
        if (t.ticks > FLastTicks && TicksToNs(std::int64_t(t.ticks - FLastTicks), t.rate) > expectedNs * 3 / 2 + 500'000)
            CountUnderrun();
        FLastTicks = t.ticks;
        FLastFrames = frames;

        const int wanted = WantedLead(frames, t);
        if (wanted != FLead && FScheduler->Voice().Silent() && Queue().Empty() && (wanted > FLead + MarginFrames / 2 || wanted < FLead - MarginFrames))
            FLead = wanted;
        SetObtained(int(frames), int(frames));
        SetDelayFrames(FLead);
    }

    const std::string FLatency;
    std::atomic<bool> FFresh{false}; // set by the control loop as a stream starts, cleared by its first cycle

    // control loop only
    bool FPriorityReported = false;

    // data thread only
    std::optional<TToneScheduler> FScheduler;
    TFrameClock FClock;
    int FLead = 0;
    std::uint64_t FLastTicks = 0;
    std::uint32_t FLastFrames = 0;

    std::atomic<int> FDataPolicy{-1};
    std::atomic<int> FDataNice{0};

    pw_stream *FLive = nullptr; // the stream, for the data thread; cleared once it is destroyed
    spa_hook FCoreListener{};
    spa_hook FStreamListener{};
    bool FStarted = false; // the loop runs, with its events: it may be signalled

    // Last, so that they go first, while everything their callbacks reach
    // is still there (destroying the stream may call back, and waits for
    // the data thread). Declared in the order they are made; freed in reverse.
    TPwThreadLoop FThreadLoop;
    pw_loop *FLoop = nullptr;
    TPwSource FWakeEvent;
    TPwSource FDataEvent;
    TPwSource FRetryTimer;
    TPwContext FContext;
    TPwCore FCore;
    TPwStream FStream;
};

} // namespace

std::unique_ptr<TToneBackend> MakePipeWireToneBackend(const TToneDevice::TOptions &options)
{
    return std::make_unique<TPipeWireToneBackend>(options);
}
