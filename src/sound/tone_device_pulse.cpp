#include "sound/tone_device_pulse.h"

#include "base/file_descriptor.h"
#include "client/pulse_library.h"
#include "client/pulse_objects.h"
#include "identity/app_identity.h"
#include "sound/frame_clock.h"
#include "sound/tone_backend.h"
#include "sound/tone_scheduler.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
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
// A sink this far past the latency asked of it is playing what it rendered
// ahead while nobody wanted a short latency (PulseAudio's null sink renders
// 2 s at a time then, and lowering its latency does not take that back).
// Our stream would be heard only after it, so the tune at start-up and the
// first notes were lost. A sink that is no device loses nothing by a
// suspend, which drops what it rendered ahead.
constexpr pa_usec_t StaleLeadUs = 100'000;

} // namespace

// One thread talks to the server: it runs the client library's main loop,
// and the stream's refill callback, which renders the tones, runs on it
// too. The UI thread only pushes to the lock-free queue and, when no stream
// is running, pokes an eventfd.
namespace {

class TPulseToneBackend final : public TToneBackend {
public:
    explicit TPulseToneBackend(const TToneDevice::TOptions &o)
        : TToneBackend(o)
        , FWakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
        , FLoop(OpenPulseLibrary().empty() ? Pa().mainloop_new() : nullptr)
    {
        if (!OpenPulseLibrary().empty()) {
            ReportSilence(false, OpenPulseLibrary().c_str());
            return;
        }
        if (!FWakeFd.Valid() || !FLoop) {
            ReportSilence(false, "out of resources");
            return;
        }
        FWorker = std::thread([this] { Run(); });
    }

    ~TPulseToneBackend() override
    {
        FQuit.store(true);
        if (FWorker.joinable()) {
            Wake();
            FWorker.join();
        }
    }

private:
    void Wake() override
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(FWakeFd.Get(), &one, sizeof one);
    }

    // ---- device thread only from here on

    static void OnWake(pa_mainloop_api *, pa_io_event *, int fd, pa_io_event_flags_t, void *user)
    {
        std::uint64_t count;
        [[maybe_unused]] const auto n = ::read(fd, &count, sizeof count);
        static_cast<TPulseToneBackend *>(user)->Policy().Asked();
    }

    static void OnContextState(pa_context *c, void *user)
    {
        auto *self = static_cast<TPulseToneBackend *>(user);
        switch (Pa().context_get_state(c)) {
        case PA_CONTEXT_READY:
            self->Policy().Connected();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            self->Policy().ServerLost(Pa().strerror(Pa().context_errno(c)));
            break;
        default:
            break;
        }
    }

    static void OnStreamState(pa_stream *s, void *user)
    {
        auto *self = static_cast<TPulseToneBackend *>(user);
        switch (Pa().stream_get_state(s)) {
        case PA_STREAM_READY: {
            const pa_buffer_attr *attr = Pa().stream_get_buffer_attr(s);
            const int frames = int(attr->tlength / sizeof(float));
            self->SetObtained(frames, int(attr->minreq / sizeof(float)));
            // A refill puts frames at most one buffer ahead of what plays,
            // so an event must wait that long, plus room for a late refill.
            const int delay = self->Options().DelayFrames >= 0 ? self->Options().DelayFrames : frames + MarginFrames;
            self->SetDelayFrames(delay);
            self->FScheduler.emplace(self->Queue(), SampleRate, delay, self->Options().Scheduled, MarginFrames);
            self->StallNotice().Restart();
            self->FClock.Reset();
            // Nothing is written before the server has said how far ahead
            // the sink is and where its timeline stands.
            self->FSinkQuery = Pa().context_get_sink_info_by_index(self->FContext.get(), Pa().stream_get_device_index(s),
                                                                   &TPulseToneBackend::OnSinkInfo, self);
            if (!self->FSinkQuery)
                self->AskTiming();
            break;
        }
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            // Open again after RetryNs, unless the client failed with it.
            self->Policy().StreamLost();
            break;
        default:
            break;
        }
    }

    static void OnSinkInfo(pa_context *c, const pa_sink_info *info, int eol, void *user)
    {
        auto *self = static_cast<TPulseToneBackend *>(user);
        if (info && !(info->flags & PA_SINK_HARDWARE) && info->latency > info->configured_latency + StaleLeadUs) {
            // The server answers in order: the timing asked next is the
            // resumed sink's.
            if (pa_operation *op = Pa().context_suspend_sink_by_index(c, info->index, 1, nullptr, nullptr))
                Pa().operation_unref(op);
            if (pa_operation *op = Pa().context_suspend_sink_by_index(c, info->index, 0, nullptr, nullptr))
                Pa().operation_unref(op);
        }
        if (eol == 0)
            return;
        Pa().operation_unref(self->FSinkQuery);
        self->FSinkQuery = nullptr;
        self->AskTiming();
    }

    void AskTiming()
    {
        if (pa_operation *op = Pa().stream_update_timing_info(FStream.get(), &TPulseToneBackend::OnTiming, this))
            Pa().operation_unref(op);
    }

    static void OnTiming(pa_stream *, int success, void *user)
    {
        if (success)
            static_cast<TPulseToneBackend *>(user)->Refill();
    }

    // Fresh timing from the server: the frame playing now, as of the moment
    // its answer arrived. Only these snapshots are used; the client
    // library's interpolation between them drifts by hundreds of ppm for
    // seconds after the server changes its latency.
    static void OnLatencyUpdate(pa_stream *s, void *user)
    {
        auto *self = static_cast<TPulseToneBackend *>(user);
        pa_usec_t playing = 0;
        if (s == self->FStream.get() && Pa().stream_get_time(s, &playing) == 0)
            self->FClock.Observe(SteadyNs() - std::int64_t(playing) * 1000);
    }

    static void OnWrite(pa_stream *, std::size_t, void *user) { static_cast<TPulseToneBackend *>(user)->Refill(); }

    static void OnUnderflow(pa_stream *, void *user)
    {
        static_cast<TPulseToneBackend *>(user)->CountUnderrun();
    }

    // The audio callback: no allocation of ours, no locks, no logging.
    void Refill()
    {
        if (!FStream || !FScheduler || !FClock.Valid() || Policy().StallPending())
            return;
        Policy().Filled();
        // After a stall PipeWire's PulseAudio service may go on reporting a
        // timeline while playing nothing of this stream; a fresh one plays.
        // Only a gap with something to play counts: in a silence PulseAudio
        // itself asks as seldom as every 2 s, which is no stall.
        const std::int64_t now = SteadyNs();
        if (FLastRefillNs != 0 && now - FLastRefillNs > StallNs && (!Queue().Empty() || !FScheduler->Voice().Silent())) {
            Policy().Stalled();
            return;
        }
        FLastRefillNs = now;
        pa_stream *s = FStream.get();
        std::size_t bytes = Pa().stream_writable_size(s);
        if (bytes == std::size_t(-1))
            return;
        bytes -= bytes % sizeof(float);
        while (bytes > 0) {
            void *data = nullptr;
            std::size_t n = bytes;
            if (Pa().stream_begin_write(s, &data, &n) < 0 || !data)
                return;
            n -= n % sizeof(float);
            if (n == 0) {
                Pa().stream_cancel_write(s);
                return;
            }
            FScheduler->Render(static_cast<float *>(data), n / sizeof(float), FClock.OriginNs(), SteadyNs(), Options().Voices);
            if (Pa().stream_write(s, data, n, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
            bytes -= n;
        }
        StallNotice().Heard(FScheduler->DroppingStalls());
        Policy().Quiet(FScheduler->QuietFrames());
    }

    void Connect() override
    {
        // On PipeWire's PulseAudio service these let the stream have a small
        // quantum (it gives 768 frames otherwise); PulseAudio ignores them.
        const TPaProplist props(Pa().proplist_new());
        Pa().proplist_sets(props.get(), PA_PROP_APPLICATION_NAME, CANTOREL_APP_NAME);
        Pa().proplist_sets(props.get(), PA_PROP_APPLICATION_ID, CANTOREL_APP_ID);
        Pa().proplist_sets(props.get(), PA_PROP_APPLICATION_ICON_NAME, CANTOREL_COMMAND);
        Pa().proplist_sets(props.get(), "pulse.min.req", "128/48000");
        Pa().proplist_sets(props.get(), "pulse.min.quantum", "128/48000");
        FContext.reset(Pa().context_new_with_proplist(Pa().mainloop_get_api(FLoop.get()), CANTOREL_APP_NAME, props.get()));
        if (!FContext) {
            Policy().ServerLost("cannot create a client");
            return;
        }
        Pa().context_set_state_callback(FContext.get(), &TPulseToneBackend::OnContextState, this);
        // A game has no business starting a sound server.
        if (Pa().context_connect(FContext.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            Policy().ServerLost(Pa().strerror(Pa().context_errno(FContext.get())));
    }

    // Each start is a new stream at the server.
    void StartStream() override
    {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, SampleRate, 1};
        const TPaProplist props(Pa().proplist_new());
        Pa().proplist_sets(props.get(), PA_PROP_MEDIA_ROLE, "game");
        FStream.reset(Pa().stream_new_with_proplist(FContext.get(), "Tones", &spec, nullptr, props.get()));
        if (!FStream) {
            Policy().StreamLost();
            return;
        }
        pa_stream *s = FStream.get();
        Pa().stream_set_state_callback(s, &TPulseToneBackend::OnStreamState, this);
        Pa().stream_set_write_callback(s, &TPulseToneBackend::OnWrite, this);
        Pa().stream_set_underflow_callback(s, &TPulseToneBackend::OnUnderflow, this);
        Pa().stream_set_latency_update_callback(s, &TPulseToneBackend::OnLatencyUpdate, this);
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.tlength = std::uint32_t(Options().BufferFrames) * sizeof(float);
        // Never wait for a full buffer: after a late refill the stream keeps
        // its timeline (the late frames are lost) instead of shifting it.
        attr.prebuf = 0;
        const int request = Options().RefillFrames == 0 ? Options().BufferFrames / 2 : Options().RefillFrames;
        attr.minreq = request > 0 ? std::uint32_t(request) * sizeof(float) : std::uint32_t(-1);
        attr.fragsize = std::uint32_t(-1);
        const auto flags = pa_stream_flags_t(PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        if (Pa().stream_connect_playback(s, nullptr, &attr, flags, nullptr, nullptr) < 0)
            Policy().StreamLost();
    }

    void LetGo() override
    {
        if (FSinkQuery) {
            Pa().operation_cancel(FSinkQuery);
            Pa().operation_unref(FSinkQuery);
            FSinkQuery = nullptr;
        }
        FLastRefillNs = 0;
        FStream.reset();
        FScheduler.reset();
        FClock.Reset();
    }

    void Drop() override
    {
        LetGo();
        FContext.reset();
        SetObtained(0, 0);
    }

    void Run()
    {
        pa_mainloop_api *api = Pa().mainloop_get_api(FLoop.get());
        pa_io_event *wakeEvent = api->io_new(api, FWakeFd.Get(), PA_IO_EVENT_INPUT, &TPulseToneBackend::OnWake, this);
        while (!FQuit.load()) {
            const std::int64_t wakeNs = StepPolicy();
            const int timeoutUs = wakeNs == 0 ? -1 : int(std::max<std::int64_t>(wakeNs - SteadyNs(), 0) / 1000);
            if (Pa().mainloop_prepare(FLoop.get(), timeoutUs) < 0 || Pa().mainloop_poll(FLoop.get()) < 0 || Pa().mainloop_dispatch(FLoop.get()) < 0)
                break;
        }
        Drop();
        api->io_free(wakeEvent);
    }

    const TFileDescriptor FWakeFd;
    const TPaMainLoop FLoop;

    // device thread only; the stream goes before the client, the client before the loop
    TPaContext FContext;
    TPaStream FStream;
    pa_operation *FSinkQuery = nullptr; // of the stream now open, until answered
    std::optional<TToneScheduler> FScheduler;
    TFrameClock FClock;
    std::int64_t FLastRefillNs = 0; // of the stream now open

    std::atomic<bool> FQuit{false};
    std::thread FWorker;
};

} // namespace

std::unique_ptr<TToneBackend> MakePulseToneBackend(const TToneDevice::TOptions &options)
{
    return std::make_unique<TPulseToneBackend>(options);
}
