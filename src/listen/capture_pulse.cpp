#include "listen/capture_pulse.h"

#include "base/file_descriptor.h"
#include "client/pulse_objects.h"
#include "identity/app_identity.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A lost server is asked again at most this often.
constexpr std::int64_t RetryNs = 1'000'000'000;
// 10 ms a fragment: a note is pressed no later than that for the transport.
constexpr std::uint32_t FragmentFrames = TCaptureLink::Rate / 100;

std::int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One thread runs the client library's main loop; the record stream's read
// callback runs on it too and only hands the samples on. The stream is held
// to the source it opened on: when that goes, it ends, and a new one opens
// when a source comes (the default then), not on the monitor of the speakers
// that the server would otherwise move it to.
class TPulseCapture final : public TCaptureBackend {
public:
    enum class TState {
        Offline,    // no client; connect again after RetryNs
        Connecting, // client connecting
        Connected,  // client ready, no stream: open one
        Opening,    // stream asked for
        Recording,  // stream ready
        NoSource,   // the stream ended with its source: wait for a new one
        StreamLost, // the stream failed: close it, wait for a source
        ServerLost, // the client failed: say so, drop it
    };

    explicit TPulseCapture(TCaptureLink &link)
        : FLink(link)
        , FQuitFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
        , FLoop(OpenPulseLibrary().empty() ? Pa().mainloop_new() : nullptr)
    {
        if (!OpenPulseLibrary().empty()) {
            FLink.SetState(TMicrophoneState::LibraryMissing, OpenPulseLibrary());
            return;
        }
        if (!FQuitFd.Valid() || !FLoop) {
            FLink.SetState(TMicrophoneState::NoServer, "out of resources");
            return;
        }
        FWorker = std::thread([this] { Run(); });
    }

    ~TPulseCapture() override
    {
        FQuit.store(true);
        if (FWorker.joinable()) {
            const std::uint64_t one = 1;
            (void)!::write(FQuitFd.Get(), &one, sizeof one);
            FWorker.join();
        }
    }

private:
    // ---- the loop's thread only from here on

    static void OnQuit(pa_mainloop_api *, pa_io_event *, int fd, pa_io_event_flags_t, void *)
    {
        std::uint64_t count;
        (void)!::read(fd, &count, sizeof count);
    }

    static void OnContextState(pa_context *c, void *user)
    {
        auto *self = static_cast<TPulseCapture *>(user);
        switch (Pa().context_get_state(c)) {
        case PA_CONTEXT_READY:
            self->FState = TState::Connected;
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            self->FState = TState::ServerLost;
            break;
        default:
            break;
        }
    }

    static void OnSubscription(pa_context *, pa_subscription_event_type_t type, std::uint32_t, void *user)
    {
        auto *self = static_cast<TPulseCapture *>(user);
        const bool newSource = (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SOURCE
                               && (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_NEW;
        if (newSource && self->FState == TState::NoSource)
            self->FState = TState::Connected;
    }

    static void OnStreamState(pa_stream *s, void *user)
    {
        auto *self = static_cast<TPulseCapture *>(user);
        switch (Pa().stream_get_state(s)) {
        case PA_STREAM_READY:
            self->FState = TState::Recording;
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            if (self->FState != TState::ServerLost)
                self->FState = TState::StreamLost;
            break;
        default:
            break;
        }
    }

    static void OnRead(pa_stream *s, std::size_t, void *user) { static_cast<TPulseCapture *>(user)->Read(s); }

    // The audio callback: no allocation of ours, no locks, no logging.
    void Read(pa_stream *s)
    {
        // The oldest sample not yet read was captured the stream's latency ago.
        pa_usec_t latency = 0;
        int negative = 0;
        std::int64_t firstNs = SteadyNs();
        const bool timed = Pa().stream_get_latency(s, &latency, &negative) == 0;
        if (timed)
            firstNs -= negative ? -std::int64_t(latency) * 1000 : std::int64_t(latency) * 1000;
        for (;;) {
            const void *data = nullptr;
            std::size_t bytes = 0;
            if (Pa().stream_peek(s, &data, &bytes) < 0 || bytes == 0)
                return;
            const std::size_t frames = bytes / sizeof(float);
            if (!timed)
                firstNs -= std::int64_t(frames) * 1'000'000'000 / TCaptureLink::Rate;
            if (data) // else a hole: nothing was captured there
                FLink.Samples(static_cast<const float *>(data), frames, firstNs);
            firstNs += std::int64_t(frames) * 1'000'000'000 / TCaptureLink::Rate;
            Pa().stream_drop(s);
        }
    }

    void Connect()
    {
        FLastAttemptNs = SteadyNs();
        const TPaProplist props(Pa().proplist_new());
        Pa().proplist_sets(props.get(), PA_PROP_APPLICATION_NAME, CANTOREL_APP_NAME);
        Pa().proplist_sets(props.get(), PA_PROP_APPLICATION_ID, CANTOREL_APP_ID);
        Pa().proplist_sets(props.get(), PA_PROP_APPLICATION_ICON_NAME, CANTOREL_COMMAND);
        FContext.reset(Pa().context_new_with_proplist(Pa().mainloop_get_api(FLoop.get()), CANTOREL_APP_NAME, props.get()));
        if (!FContext) {
            Fail("cannot create a client");
            return;
        }
        FState = TState::Connecting;
        Pa().context_set_state_callback(FContext.get(), &TPulseCapture::OnContextState, this);
        // A game has no business starting a sound server.
        if (Pa().context_connect(FContext.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            FState = TState::ServerLost;
    }

    void Subscribe()
    {
        Pa().context_set_subscribe_callback(FContext.get(), &TPulseCapture::OnSubscription, this);
        if (pa_operation *op = Pa().context_subscribe(FContext.get(), PA_SUBSCRIPTION_MASK_SOURCE, nullptr, nullptr))
            Pa().operation_unref(op);
    }

    void OpenStream()
    {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, TCaptureLink::Rate, 1};
        const TPaProplist props(Pa().proplist_new());
        Pa().proplist_sets(props.get(), PA_PROP_MEDIA_ROLE, "game");
        FStream.reset(Pa().stream_new_with_proplist(FContext.get(), "Microphone", &spec, nullptr, props.get()));
        if (!FStream) {
            FState = TState::NoSource;
            FLink.SetState(TMicrophoneState::NoDevice, "no microphone");
            return;
        }
        pa_stream *s = FStream.get();
        Pa().stream_set_state_callback(s, &TPulseCapture::OnStreamState, this);
        Pa().stream_set_read_callback(s, &TPulseCapture::OnRead, this);
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.tlength = attr.prebuf = attr.minreq = std::uint32_t(-1);
        attr.fragsize = FragmentFrames * sizeof(float);
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING
                                             | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_DONT_MOVE);
        FState = TState::Opening;
        if (Pa().stream_connect_record(s, nullptr, &attr, flags) < 0)
            FState = TState::StreamLost;
    }

    void Fail(const char *why)
    {
        FStream.reset();
        FContext.reset();
        FState = TState::Offline;
        FSubscribed = false;
        FLastAttemptNs = SteadyNs();
        FLink.SetState(TMicrophoneState::NoServer, std::string("no sound server: ") + why);
    }

    void Run()
    {
        pa_mainloop_api *api = Pa().mainloop_get_api(FLoop.get());
        pa_io_event *quitEvent = api->io_new(api, FQuitFd.Get(), PA_IO_EVENT_INPUT, &TPulseCapture::OnQuit, this);
        Connect();
        while (!FQuit.load()) {
            int timeoutUs = -1;
            switch (FState) {
            case TState::ServerLost:
                Fail(FContext ? Pa().strerror(Pa().context_errno(FContext.get())) : "no client");
                continue;
            case TState::Offline: {
                const std::int64_t wait = FLastAttemptNs + RetryNs - SteadyNs();
                if (wait <= 0) {
                    Connect();
                    continue;
                }
                timeoutUs = int(wait / 1000);
                break;
            }
            case TState::Connected:
                if (!FSubscribed) {
                    Subscribe();
                    FSubscribed = true;
                }
                OpenStream();
                continue;
            case TState::StreamLost:
                FStream.reset();
                FState = TState::NoSource;
                FLink.SetState(TMicrophoneState::NoDevice, "no microphone");
                break;
            case TState::Recording:
                FLink.SetState(TMicrophoneState::Listening);
                break;
            default:
                break;
            }
            if (Pa().mainloop_prepare(FLoop.get(), timeoutUs) < 0 || Pa().mainloop_poll(FLoop.get()) < 0
                || Pa().mainloop_dispatch(FLoop.get()) < 0)
                break;
        }
        FStream.reset();
        FContext.reset();
        api->io_free(quitEvent);
    }

    TCaptureLink &FLink;
    const TFileDescriptor FQuitFd;
    const TPaMainLoop FLoop;

    // the loop's thread only; the stream goes before the client, the client before the loop
    TPaContext FContext;
    TPaStream FStream;
    TState FState = TState::Offline;
    bool FSubscribed = false; // on the client now connected
    std::int64_t FLastAttemptNs = 0;

    std::atomic<bool> FQuit{false};
    std::thread FWorker;
};

} // namespace

std::unique_ptr<TCaptureBackend> MakePulseCapture(TCaptureLink &link)
{
    return std::make_unique<TPulseCapture>(link);
}
