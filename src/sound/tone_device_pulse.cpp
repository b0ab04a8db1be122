#include "sound/tone_device_pulse.h"

#include "client/pulse_library.h"
#include "identity/app_identity.h"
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
    Pa().context_set_state_callback(c, nullptr, nullptr);
    Pa().context_disconnect(c);
    Pa().context_unref(c);
}

void FreeStream(pa_stream *s)
{
    Pa().stream_set_state_callback(s, nullptr, nullptr);
    Pa().stream_set_write_callback(s, nullptr, nullptr);
    Pa().stream_set_underflow_callback(s, nullptr, nullptr);
    Pa().stream_set_latency_update_callback(s, nullptr, nullptr);
    Pa().stream_disconnect(s);
    Pa().stream_unref(s);
}

void FreeMainLoop(pa_mainloop *l) { Pa().mainloop_free(l); }
void FreeProplist(pa_proplist *p) { Pa().proplist_free(p); }

using TMainLoop = THandle<pa_mainloop, FreeMainLoop>;
using TContext = THandle<pa_context, FreeContext>;
using TStream = THandle<pa_stream, FreeStream>;
using TProplist = THandle<pa_proplist, FreeProplist>;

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
    enum class TState {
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

    explicit TPulseToneBackend(const TToneDevice::TOptions &o)
        : Options(o)
        , WakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
        , Loop(OpenPulseLibrary().empty() ? Pa().mainloop_new() : nullptr)
    {
        if (!OpenPulseLibrary().empty()) {
            ReportSilence(false, OpenPulseLibrary().c_str());
            return;
        }
        if (!WakeFd.Valid() || !Loop) {
            ReportSilence(false, "out of resources");
            return;
        }
        Worker = std::thread([this] { Run(); });
    }

    ~TPulseToneBackend() override
    {
        Quit.store(true);
        if (Worker.joinable()) {
            Poke();
            Worker.join();
        }
    }

    void Poke()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(WakeFd.Get(), &one, sizeof one);
    }

    void Post(std::uint16_t hz, std::int64_t atNs) override
    {
        Queue.Push({atNs, hz});
        // Pairs with the fence in CloseStream(): either the device thread sees
        // this event in the queue after it stopped streaming, or we see that
        // it stopped. A release store followed by a load needs the full fence.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!Streaming.load())
            Poke();
    }

    // A stream opens for it now, in the game's lead-in; on this path an
    // open costs a new stream at the server.
    void ExpectNotes(bool expected) override
    {
        Expecting.store(expected);
        if (!expected)
            return;
        std::atomic_thread_fence(std::memory_order_seq_cst); // pairs with the Quiet case in Run()
        if (!Streaming.load())
            Poke();
    }

    // Read in every refill: a shorter hold takes effect there.
    void SetAttended(bool attended) override { Attended.store(attended, std::memory_order_relaxed); }

    bool IsOpen() const override { return Opened.Get(); }
    bool WaitUntilOpen(std::chrono::milliseconds timeout) const override { return Opened.Wait(timeout); }
    bool IsStreaming() const override { return Streaming.load(); }
    int BufferFrames() const override { return ObtainedFrames.load(); }
    int RequestFrames() const override { return ObtainedRequest.load(); }
    int DelayFrames() const override { return DelayFramesUsed.load(); }
    int StreamsOpened() const override { return StreamCount.load(); }
    int Underruns() const override { return UnderrunCount.load(std::memory_order_relaxed); }

    // ---- device thread only from here on

    static void OnWake(pa_mainloop_api *, pa_io_event *, int fd, pa_io_event_flags_t, void *user)
    {
        std::uint64_t count;
        [[maybe_unused]] const auto n = ::read(fd, &count, sizeof count);
        static_cast<TPulseToneBackend *>(user)->Wanted = true;
    }

    static void OnContextState(pa_context *c, void *user)
    {
        auto *self = static_cast<TPulseToneBackend *>(user);
        switch (Pa().context_get_state(c)) {
        case PA_CONTEXT_READY:
            self->State = TState::Connected;
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            self->State = TState::ServerLost;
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
            self->ObtainedFrames.store(frames);
            self->ObtainedRequest.store(int(attr->minreq / sizeof(float)));
            // A refill puts frames at most one buffer ahead of what plays,
            // so an event must wait that long, plus room for a late refill.
            const int delay = self->Options.DelayFrames >= 0 ? self->Options.DelayFrames : frames + MarginFrames;
            self->DelayFramesUsed.store(delay);
            self->Scheduler.emplace(self->Queue, SampleRate, delay, self->Options.Scheduled);
            self->StallNotice.Restart();
            self->Clock.Reset();
            // Nothing is written before the server has said where its
            // timeline stands.
            if (pa_operation *op = Pa().stream_update_timing_info(s, &TPulseToneBackend::OnTiming, self))
                Pa().operation_unref(op);
            break;
        }
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            if (self->State != TState::ServerLost)
                self->State = TState::StreamLost;
            break;
        default:
            break;
        }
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
        if (s == self->Stream.get() && Pa().stream_get_time(s, &playing) == 0)
            self->Clock.Observe(SteadyNs() - std::int64_t(playing) * 1000);
    }

    static void OnWrite(pa_stream *, std::size_t, void *user) { static_cast<TPulseToneBackend *>(user)->Refill(); }

    static void OnUnderflow(pa_stream *, void *user)
    {
        auto *self = static_cast<TPulseToneBackend *>(user);
        self->UnderrunCount.store(self->UnderrunCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }

    // The audio callback: no allocation of ours, no locks, no logging.
    void Refill()
    {
        if (State != TState::Opening && State != TState::Playing && State != TState::Quiet)
            return;
        if (!Stream || !Scheduler || !Clock.Valid())
            return;
        if (State == TState::Opening)
            State = TState::Playing;
        // After a stall PipeWire's PulseAudio service may go on reporting a
        // timeline while playing nothing of this stream; a fresh one plays.
        // Only a gap with something to play counts: in a silence PulseAudio
        // itself asks as seldom as every 2 s, which is no stall.
        const std::int64_t now = SteadyNs();
        if (LastRefillNs != 0 && now - LastRefillNs > StallNs && (!Queue.Empty() || !Scheduler->Voice().Silent())) {
            State = TState::Stalled;
            return;
        }
        LastRefillNs = now;
        pa_stream *s = Stream.get();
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
            Scheduler->Render(static_cast<float *>(data), n / sizeof(float), Clock.OriginNs(), SteadyNs());
            if (Pa().stream_write(s, data, n, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
            bytes -= n;
        }
        StallNotice.Heard(Scheduler->DroppingStalls());
        if (HeldLongEnough(Expecting.load(std::memory_order_relaxed)))
            State = TState::Quiet;
    }

    bool HeldLongEnough(bool expected) const
    {
        const int holdMs = HoldMs(expected, Attended.load(std::memory_order_relaxed), Options.ExpectedCloseMs,
                                  Options.IdleCloseMs, Options.UnattendedCloseMs);
        return holdMs >= 0 && Scheduler && Scheduler->QuietFrames() >= std::int64_t(holdMs) * SampleRate / 1000;
    }

    void Connect()
    {
        LastAttemptNs = SteadyNs();
        Wanted = false;
        EverOpened = false;
        // On PipeWire's PulseAudio service these let the stream have a small
        // quantum (it gives 768 frames otherwise); PulseAudio ignores them.
        const TProplist props(Pa().proplist_new());
        Pa().proplist_sets(props.get(), PA_PROP_APPLICATION_NAME, CANTOREL_APP_NAME);
        Pa().proplist_sets(props.get(), PA_PROP_APPLICATION_ID, CANTOREL_APP_ID);
        Pa().proplist_sets(props.get(), PA_PROP_APPLICATION_ICON_NAME, CANTOREL_COMMAND);
        Pa().proplist_sets(props.get(), "pulse.min.req", "128/48000");
        Pa().proplist_sets(props.get(), "pulse.min.quantum", "128/48000");
        Context.reset(Pa().context_new_with_proplist(Pa().mainloop_get_api(Loop.get()), CANTOREL_APP_NAME, props.get()));
        if (!Context) {
            Fail("cannot create a client");
            return;
        }
        State = TState::Connecting;
        Pa().context_set_state_callback(Context.get(), &TPulseToneBackend::OnContextState, this);
        // A game has no business starting a sound server.
        if (Pa().context_connect(Context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            State = TState::ServerLost;
    }

    void OpenStream()
    {
        Wanted = false;
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, SampleRate, 1};
        const TProplist props(Pa().proplist_new());
        Pa().proplist_sets(props.get(), PA_PROP_MEDIA_ROLE, "game");
        Stream.reset(Pa().stream_new_with_proplist(Context.get(), "Tones", &spec, nullptr, props.get()));
        if (!Stream) {
            StreamRetryNs = SteadyNs() + RetryNs;
            return;
        }
        pa_stream *s = Stream.get();
        Pa().stream_set_state_callback(s, &TPulseToneBackend::OnStreamState, this);
        Pa().stream_set_write_callback(s, &TPulseToneBackend::OnWrite, this);
        Pa().stream_set_underflow_callback(s, &TPulseToneBackend::OnUnderflow, this);
        Pa().stream_set_latency_update_callback(s, &TPulseToneBackend::OnLatencyUpdate, this);
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.tlength = std::uint32_t(Options.BufferFrames) * sizeof(float);
        // Never wait for a full buffer: after a late refill the stream keeps
        // its timeline (the late frames are lost) instead of shifting it.
        attr.prebuf = 0;
        const int request = Options.RefillFrames == 0 ? Options.BufferFrames / 2 : Options.RefillFrames;
        attr.minreq = request > 0 ? std::uint32_t(request) * sizeof(float) : std::uint32_t(-1);
        attr.fragsize = std::uint32_t(-1);
        const auto flags = pa_stream_flags_t(PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        State = TState::Opening;
        if (Pa().stream_connect_playback(s, nullptr, &attr, flags, nullptr, nullptr) < 0) {
            CloseStream();
            StreamRetryNs = SteadyNs() + RetryNs;
            return;
        }
        // Counted before it shows as streaming, so that whoever sees it
        // streaming also sees it counted.
        StreamCount.fetch_add(1);
        Streaming.store(true);
    }

    void CloseStream()
    {
        LastRefillNs = 0;
        Stream.reset();
        Scheduler.reset();
        Clock.Reset();
        if (State != TState::ServerLost && Context)
            State = TState::Connected;
        Streaming.store(false);
        std::atomic_thread_fence(std::memory_order_seq_cst); // pairs with Post()
    }

    void DropContext()
    {
        CloseStream();
        Context.reset();
        State = TState::Offline;
        Opened.Set(false);
        ObtainedFrames.store(0);
        ObtainedRequest.store(0);
    }

    void Fail(const char *why)
    {
        const bool wasOpen = Opened.Get();
        DropContext();
        // No stream consumes the queue now: what was asked meanwhile is past.
        Queue.Clear();
        LastAttemptNs = SteadyNs();
        if (!Reported)
            ReportSilence(wasOpen, why);
        Reported = true;
    }

    void Run()
    {
        pa_mainloop_api *api = Pa().mainloop_get_api(Loop.get());
        pa_io_event *wakeEvent = api->io_new(api, WakeFd.Get(), PA_IO_EVENT_INPUT, &TPulseToneBackend::OnWake, this);
        Connect();
        while (!Quit.load()) {
            StallNotice.Say();
            switch (State) {
            case TState::ServerLost:
                Fail(Context ? Pa().strerror(Pa().context_errno(Context.get())) : "no client");
                break;
            case TState::StreamLost:
                CloseStream();
                StreamRetryNs = SteadyNs() + RetryNs;
                break;
            case TState::Stalled:
                CloseStream();
                Wanted = true;
                break;
            case TState::Quiet: {
                // Notes may have become expected since: hold on if their
                // longer wait has not run out.
                const bool expected = Expecting.load();
                if (!Queue.Empty() || !HeldLongEnough(expected)) {
                    State = TState::Playing;
                    break;
                }
                CloseStream();
                // Expected just now, too late for the check above, and
                // ExpectNotes() saw the stream still running: open again.
                if (!expected && Expecting.load())
                    Wanted = true;
                break;
            }
            case TState::Playing:
                if (!Opened.Get()) {
                    Reported = false;
                    Opened.Set(true);
                }
                break;
            default:
                break;
            }

            const std::int64_t now = SteadyNs();
            int timeoutUs = -1;
            if (State == TState::Offline) {
                if (Wanted && now - LastAttemptNs >= RetryNs) {
                    Connect();
                    continue;
                }
                if (Wanted)
                    timeoutUs = int((LastAttemptNs + RetryNs - now) / 1000);
            } else if (State == TState::Connected && (!EverOpened || Wanted || !Queue.Empty())) {
                // The first stream opens at once, warming the server up for
                // the first tone; later ones when a tone asks.
                if (now >= StreamRetryNs) {
                    EverOpened = true;
                    OpenStream();
                    continue;
                }
                timeoutUs = int((StreamRetryNs - now) / 1000);
            }
            if (Pa().mainloop_prepare(Loop.get(), timeoutUs) < 0 || Pa().mainloop_poll(Loop.get()) < 0 || Pa().mainloop_dispatch(Loop.get()) < 0)
                break;
        }
        DropContext();
        api->io_free(wakeEvent);
    }

    const TToneDevice::TOptions Options;
    TToneEventQueue Queue;
    const TFileDescriptor WakeFd;
    const TMainLoop Loop;

    // device thread only; the stream goes before the client, the client before the loop
    TContext Context;
    TStream Stream;
    TState State = TState::Offline;
    std::optional<TToneScheduler> Scheduler;
    TFrameClock Clock;
    bool Wanted = false;      // a tone was asked for while no stream ran
    bool EverOpened = false;  // since connecting
    bool Reported = false;    // the loss of sound is said once until sound is back
    TStallNotice StallNotice; // told by Refill(), said by the loop
    std::int64_t LastAttemptNs = 0, StreamRetryNs = 0;
    std::int64_t LastRefillNs = 0; // of the stream now open

    std::atomic<bool> Quit{false};
    std::atomic<bool> Streaming{false};
    std::atomic<bool> Expecting{false}; // set by the UI thread, read in Refill()
    std::atomic<bool> Attended{true};   // the same
    TOpenFlag Opened;
    std::atomic<int> ObtainedFrames{0};
    std::atomic<int> ObtainedRequest{0};
    std::atomic<int> DelayFramesUsed{0};
    std::atomic<int> StreamCount{0};
    std::atomic<int> UnderrunCount{0};
    std::thread Worker;
};

} // namespace

std::unique_ptr<TToneBackend> MakePulseToneBackend(const TToneDevice::TOptions &options)
{
    return std::make_unique<TPulseToneBackend>(options);
}
