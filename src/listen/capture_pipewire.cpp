#include "listen/capture_pipewire.h"

#include "client/pipewire_audio_format.h"
#include "client/pipewire_objects.h"
#include "identity/app_identity.h"

#include <pipewire/pipewire.h>
#include <spa/pod/builder.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

namespace {

// A lost server is asked again at most this often.
constexpr std::int64_t RetryNs = 1'000'000'000;
// A stream not streaming this long after it connected has no source linked:
// the session manager links one at once when there is one.
constexpr std::int64_t UnlinkedNs = 2'000'000'000;
// A new source becomes the session manager's default a moment after it
// appears; a stream opened before then would go elsewhere.
constexpr std::int64_t SettleNs = 300'000'000;
// A stream that stopped streaming and is not linked again by then lost its
// source: from PipeWire 1.4 on the session manager leaves such a stream
// paused instead of ending it.
constexpr std::int64_t PausedNs = 500'000'000;

std::int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t TicksToNs(std::int64_t ticks, const spa_fraction &rate)
{
    return rate.denom ? ticks * std::int64_t(rate.num) * 1'000'000'000 / std::int64_t(rate.denom) : 0;
}

// The control loop (a pw_thread_loop of ours) connects, watches the stream's
// state and retries; the graph's data thread runs Process(), which only
// hands the samples on. The stream does not follow its source elsewhere:
// once that goes, the session manager would link it to whatever it finds
// next, the monitor of the speakers among them, and the game would hear
// itself. So it ends with its source, and a new one opens once the server
// has a new source (the session manager's default then).
class TPipeWireCapture final : public TCaptureBackend {
public:
    explicit TPipeWireCapture(TCaptureLink &link)
        : FLink(link)
    {
        if (const std::string &why = OpenPipeWireLibrary(); !why.empty()) {
            FLink.SetState(TMicrophoneState::LibraryMissing, why);
            return;
        }
        Pw().init(nullptr, nullptr);
        FThreadLoop.reset(Pw().thread_loop_new(CANTOREL_COMMAND "-microphone", nullptr));
        if (!FThreadLoop) {
            FLink.SetState(TMicrophoneState::NoServer, "out of resources");
            return;
        }
        FLoop = Pw().thread_loop_get_loop(FThreadLoop.get());
        Pw().thread_loop_lock(FThreadLoop.get());
        FLostEvent = AddPwEvent(FLoop, &TPipeWireCapture::OnLost, this);
        FTimer = AddPwTimer(FLoop, &TPipeWireCapture::OnTimer, this);
        if (FLostEvent && FTimer)
            Connect();
        Pw().thread_loop_unlock(FThreadLoop.get());
        if (!FLostEvent || !FTimer || Pw().thread_loop_start(FThreadLoop.get()) < 0)
            FLink.SetState(TMicrophoneState::NoServer, "out of resources");
    }

    // The loop's thread stops first; the stream, the core and the rest then
    // go in reverse order, the stream leaving the server at once.
    ~TPipeWireCapture() override
    {
        if (FThreadLoop)
            Pw().thread_loop_stop(FThreadLoop.get());
    }

private:
    // ---- control loop

    static void OnCoreError(void *user, std::uint32_t id, int, int res, const char *message)
    {
        if (id == PW_ID_CORE && res == -EPIPE)
            static_cast<TPipeWireCapture *>(user)->Lose(message ? message : "the sound server went away", true);
    }

    static void OnGlobal(void *user, std::uint32_t, std::uint32_t, const char *type, std::uint32_t, const spa_dict *props)
    {
        auto *self = static_cast<TPipeWireCapture *>(user);
        if (self->FStream || !self->FCore || std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0 || !props)
            return;
        // A source, or a sink whose monitor may be the default source. The
        // session manager makes it the default a moment after it appears.
        const char *mediaClass = spa_dict_lookup(props, PW_KEY_MEDIA_CLASS);
        if (mediaClass && (std::strncmp(mediaClass, "Audio/Source", 12) == 0 || std::strcmp(mediaClass, "Audio/Sink") == 0))
            self->ArmTimer(SettleNs);
    }

    static void OnStreamState(void *user, pw_stream_state before, pw_stream_state now, const char *error)
    {
        auto *self = static_cast<TPipeWireCapture *>(user);
        self->FStreamState = now;
        switch (now) {
        case PW_STREAM_STATE_PAUSED:
            if (before == PW_STREAM_STATE_STREAMING)
                self->ArmTimer(PausedNs);
            break;
        case PW_STREAM_STATE_ERROR:
        case PW_STREAM_STATE_UNCONNECTED:
            // The session manager ends a stream whose source went away, or
            // that found none.
            self->Lose(error ? error : "the capture stream ended", false);
            break;
        case PW_STREAM_STATE_STREAMING:
            self->ArmTimer(0);
            self->FLink.SetState(TMicrophoneState::Listening);
            break;
        default:
            break;
        }
    }

    // From a callback of the client library: the teardown waits for
    // OnLost(), outside it.
    void Lose(const char *why, bool server)
    {
        FLostWhy = why;
        FServerLost = FServerLost || server;
        pw_loop_signal_event(FLoop, FLostEvent.get());
    }

    static void OnLost(void *user, std::uint64_t)
    {
        auto *self = static_cast<TPipeWireCapture *>(user);
        if (self->FServerLost && self->FCore)
            self->DropServer();
        else if (self->FStream)
            self->DropStream();
    }

    static void OnTimer(void *user, std::uint64_t)
    {
        auto *self = static_cast<TPipeWireCapture *>(user);
        if (!self->FCore)
            self->Connect();
        else if (!self->FStream)
            self->OpenStream();
        else if (self->FStreamState != PW_STREAM_STATE_STREAMING)
            self->DropStream(); // a new source opens another
    }

    // 0 disarms.
    void ArmTimer(std::int64_t ns)
    {
        timespec value{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
        pw_loop_update_timer(FLoop, FTimer.get(), &value, nullptr, false);
    }

    void DropStream()
    {
        FStream.reset(); // waits for the data thread
        FLive.store(nullptr);
        FLink.SetState(TMicrophoneState::NoDevice, "no microphone");
    }

    void DropServer()
    {
        FStream.reset();
        FLive.store(nullptr);
        FRegistry.reset();
        FCore.reset();
        FServerLost = false;
        FLink.SetState(TMicrophoneState::NoServer, "no sound server: " + FLostWhy);
        const std::int64_t wait = FLastAttemptNs + RetryNs - SteadyNs();
        ArmTimer(wait > 0 ? wait : 1);
    }

    void Connect()
    {
        FLastAttemptNs = SteadyNs();
        if (!FContext)
            FContext = NewPwClientContext(FLoop);
        if (FContext)
            FCore.reset(Pw().context_connect(FContext.get(), nullptr, 0));
        if (!FCore) {
            FLostWhy = FContext ? std::strerror(errno) : "cannot create a client";
            FLink.SetState(TMicrophoneState::NoServer, "no sound server: " + FLostWhy);
            ArmTimer(RetryNs);
            return;
        }
        static const pw_core_events coreEvents = [] {
            pw_core_events e{};
            e.version = PW_VERSION_CORE_EVENTS;
            e.error = &TPipeWireCapture::OnCoreError;
            return e;
        }();
        FCoreListener = {};
        pw_core_add_listener(FCore.get(), &FCoreListener, &coreEvents, this);
        static const pw_registry_events registryEvents = [] {
            pw_registry_events e{};
            e.version = PW_VERSION_REGISTRY_EVENTS;
            e.global = &TPipeWireCapture::OnGlobal;
            return e;
        }();
        FRegistry.reset(pw_core_get_registry(FCore.get(), PW_VERSION_REGISTRY, 0));
        FRegistryListener = {};
        if (FRegistry)
            pw_registry_add_listener(FRegistry.get(), &FRegistryListener, &registryEvents, this);
        OpenStream();
    }

    void OpenStream()
    {
        // Small buffers: the note is pressed a quantum sooner.
        pw_properties *props = Pw().properties_new(
            PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture", PW_KEY_MEDIA_ROLE, "Game", PW_KEY_APP_NAME,
            CANTOREL_APP_NAME, PW_KEY_APP_ID, CANTOREL_APP_ID, PW_KEY_APP_ICON_NAME, CANTOREL_COMMAND, PW_KEY_NODE_NAME,
            CANTOREL_COMMAND "-microphone", PW_KEY_NODE_LATENCY, "256/48000", nullptr);
        FStream.reset(Pw().stream_new(FCore.get(), "Microphone", props));
        if (!FStream) {
            FLostWhy = "cannot create a capture stream";
            DropServer();
            return;
        }
        static const pw_stream_events streamEvents = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.state_changed = &TPipeWireCapture::OnStreamState;
            e.process = &TPipeWireCapture::OnProcess;
            return e;
        }();
        FStreamListener = {};
        Pw().stream_add_listener(FStream.get(), &FStreamListener, &streamEvents, this);

        // Mono at 48 kHz whatever the source gives: the stream converts.
        std::uint8_t buffer[512];
        spa_pod_builder builder{};
        spa_pod_builder_init(&builder, buffer, sizeof buffer);
        const spa_pod *params[1] = {MonoFloatFormat(builder, TCaptureLink::Rate)};
        FLive.store(FStream.get());
        FStreamState = PW_STREAM_STATE_CONNECTING;
        const auto flags = pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_DONT_RECONNECT
                                           | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
        if (Pw().stream_connect(FStream.get(), PW_DIRECTION_INPUT, PW_ID_ANY, flags, params, 1) < 0) {
            FLostWhy = "cannot connect a capture stream";
            DropServer();
            return;
        }
        FLink.SetState(TMicrophoneState::Connecting);
        ArmTimer(UnlinkedNs); // nothing linked by then: nothing to capture
    }

    // ---- the data thread: no allocation, no locks, no logging

    static void OnProcess(void *user) { static_cast<TPipeWireCapture *>(user)->Process(); }

    void Process()
    {
        pw_stream *s = FLive.load(std::memory_order_acquire);
        if (!s)
            return;
        pw_buffer *b = Pw().stream_dequeue_buffer(s);
        if (!b)
            return;
        const spa_data &data = b->buffer->datas[0];
        if (data.data && data.chunk) {
            const std::uint32_t offset = std::min(data.chunk->offset, data.maxsize);
            const std::uint32_t size = std::min(data.chunk->size, data.maxsize - offset);
            const auto *samples = reinterpret_cast<const float *>(static_cast<const std::uint8_t *>(data.data) + offset);
            const std::size_t frames = size / sizeof(float);
            // The cycle started at t.now with this quantum captured just
            // before it, the source's delay earlier still.
            pw_time t{};
            std::int64_t firstNs = SteadyNs();
            if (Pw().stream_get_time_n(s, &t, sizeof t) == 0 && t.now != 0)
                firstNs = t.now - TicksToNs(t.delay, t.rate);
            firstNs -= std::int64_t(frames) * 1'000'000'000 / TCaptureLink::Rate;
            if (frames > 0)
                FLink.Samples(samples, frames, firstNs);
        }
        Pw().stream_queue_buffer(s, b);
    }

    TCaptureLink &FLink;
    // control loop only
    std::string FLostWhy;
    bool FServerLost = false;
    std::int64_t FLastAttemptNs = 0;
    pw_stream_state FStreamState = PW_STREAM_STATE_UNCONNECTED;
    std::atomic<pw_stream *> FLive{nullptr}; // for the data thread
    spa_hook FCoreListener{};
    spa_hook FStreamListener{};
    spa_hook FRegistryListener{};

    // Last, so that they go first; declared in the order they are made.
    TPwThreadLoop FThreadLoop;
    pw_loop *FLoop = nullptr;
    TPwSource FLostEvent;
    TPwSource FTimer;
    TPwContext FContext;
    TPwCore FCore;
    TPwRegistry FRegistry;
    TPwStream FStream;
};

} // namespace

std::unique_ptr<TCaptureBackend> MakePipeWireCapture(TCaptureLink &link)
{
    return std::make_unique<TPipeWireCapture>(link);
}
