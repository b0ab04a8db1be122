#include "midi/midi_input.h"

#include "base/file_descriptor.h"
#include "base/spsc_queue.h"
#include "client/pipewire_objects.h"
#include "identity/app_identity.h"
#include "midi/midi_note_key.h"
#include "midi/midi_parser.h"

#include <pipewire/filter.h>
#include <pipewire/pipewire.h>
#include <spa/control/control.h>
#include <spa/param/format.h>
#include <spa/param/param.h>
#include <spa/pod/builder.h>
#include <spa/pod/iter.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// Notes from the graph's data thread to the UI thread. When full the newest
// note is lost, which only a flood of notes faster than anyone plays can cause.
using TNoteQueue = TSpscQueue<TMidiNote, 256>;

constexpr const char *MidiFormat = "8 bit raw midi";
constexpr const char *UmpFormat = "32 bit raw UMP";

// From PipeWire 1.4 on, MIDI in the graph is Universal MIDI Packets: the
// ALSA sequencer's ports (every USB keyboard) offer only those, while older
// clients still send MIDI 1.0 bytes. Our port offers both control types, so
// it links to either; the port settles on one and PipeWire converts what
// comes in the other, and Process() reads both. Before 1.4 the port takes
// MIDI 1.0 bytes, as everything did then.
#if PW_CHECK_VERSION(1, 4, 0)
#define CANTOREL_MIDI_EITHER_FORM 1
constexpr const char *InputFormat = UmpFormat;
#else
#define CANTOREL_MIDI_EITHER_FORM 0
constexpr const char *InputFormat = MidiFormat;
#endif

const char *Lookup(const spa_dict *props, const char *key)
{
    return props ? spa_dict_lookup(props, key) : nullptr;
}

std::uint32_t IdProp(const spa_dict *props, const char *key)
{
    const char *s = Lookup(props, key);
    return s ? std::uint32_t(std::strtoul(s, nullptr, 10)) : SPA_ID_INVALID;
}

} // namespace

// Threads: the control loop (our pw_thread_loop: registry, links, states),
// the graph's data thread (process(): parses and queues notes) and the UI
// thread (PopNote, Sources, State). The data thread only pushes to the note
// queue and writes the eventfd.
class TMidiInput::TImpl {
public:
    explicit TImpl(const TOptions &options)
        : FOptions(options)
        , FWakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
        if (!OpenPipeWireLibrary().empty()) {
            SetState(TState::NoServer);
            return;
        }
        Pw().init(nullptr, nullptr);
        FThreadLoop.reset(Pw().thread_loop_new(CANTOREL_COMMAND "-midi", nullptr));
        if (!FThreadLoop) {
            SetState(TState::NoServer);
            return;
        }
        FLoop = Pw().thread_loop_get_loop(FThreadLoop.get());
        Pw().thread_loop_lock(FThreadLoop.get());
        FStartEvent = AddPwEvent(FLoop, &TImpl::OnStart, this);
#if CANTOREL_MIDI_EITHER_FORM
        FRenewEvent = AddPwEvent(FLoop, &TImpl::OnRenew, this);
#endif
        Pw().thread_loop_unlock(FThreadLoop.get());
        if (!FStartEvent || Pw().thread_loop_start(FThreadLoop.get()) < 0) {
            SetState(TState::NoServer);
            return;
        }
        // Set up on the loop's thread: the real-time module may wait for RTKit.
        pw_loop_signal_event(FLoop, FStartEvent.get());
    }

    // The loop's thread stops first; the members then go in reverse order.
    ~TImpl()
    {
        if (FThreadLoop)
            Pw().thread_loop_stop(FThreadLoop.get());
    }

    int WakeFd() const { return FWakeFd.Get(); }

    void Drain()
    {
        std::uint64_t count;
        if (FWakeFd.Valid())
            (void)!read(FWakeFd.Get(), &count, sizeof count);
    }

    bool PopNote(TMidiNote &note) { return FNotes.Pop(note); }
    int EventsSeen() const { return FEvents.load(std::memory_order_relaxed); }
    TState State() const { return FState.load(); }

    std::vector<std::string> Sources() const
    {
        std::lock_guard lock(FSourcesMutex);
        return FSources;
    }

private:
    struct TPort {
        std::uint32_t Node = SPA_ID_INVALID;
        bool MidiOut = false;
        bool MidiIn = false;
        std::string Name;
        bool Unlinked = false; // its link to our port went while the port stayed: the player's doing
    };
    struct TLink {
        std::uint32_t OutPort, InPort;
    };

    void Wake()
    {
        const std::uint64_t one = 1;
        if (FWakeFd.Valid())
            (void)!write(FWakeFd.Get(), &one, sizeof one);
    }

    void SetState(TState state)
    {
        FState.store(state);
        Wake();
    }

    // ---- control loop

    static void OnStart(void *user, std::uint64_t) { static_cast<TImpl *>(user)->Start(); }

    void Start()
    {
        FContext = NewPwClientContext(FLoop);
        if (FContext)
            FCore.reset(Pw().context_connect(FContext.get(), nullptr, 0));
        if (!FCore) {
            SetState(TState::NoServer);
            return;
        }
        static const pw_core_events coreEvents = [] {
            pw_core_events e{};
            e.version = PW_VERSION_CORE_EVENTS;
            e.error = &TImpl::OnCoreError;
            return e;
        }();
        pw_core_add_listener(FCore.get(), &FCoreListener, &coreEvents, this);

        if (!MakeFilter())
            return;

        FRegistry.reset(pw_core_get_registry(FCore.get(), PW_VERSION_REGISTRY, 0));
        static const pw_registry_events registryEvents = [] {
            pw_registry_events e{};
            e.version = PW_VERSION_REGISTRY_EVENTS;
            e.global = &TImpl::OnGlobal;
            e.global_remove = &TImpl::OnGlobalRemove;
            return e;
        }();
        if (FRegistry)
            pw_registry_add_listener(FRegistry.get(), &FRegistryListener, &registryEvents, this);
    }

    // Our node with its one port; false (and NoServer) when the server refused it.
    bool MakeFilter()
    {
        static const pw_filter_events filterEvents = [] {
            pw_filter_events e{};
            e.version = PW_VERSION_FILTER_EVENTS;
            e.state_changed = &TImpl::OnFilterState;
            e.process = &TImpl::OnProcess;
            return e;
        }();
        FFilter.reset(Pw().filter_new(FCore.get(), CANTOREL_APP_NAME " MIDI",
                                      Pw().properties_new(PW_KEY_MEDIA_TYPE, "Midi", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                          PW_KEY_MEDIA_ROLE, "Game", PW_KEY_APP_NAME, CANTOREL_APP_NAME,
                                                          PW_KEY_APP_ID, CANTOREL_APP_ID, PW_KEY_APP_ICON_NAME,
                                                          CANTOREL_COMMAND, PW_KEY_NODE_NAME, FOptions.NodeName.c_str(),
                                                          PW_KEY_NODE_DESCRIPTION, CANTOREL_APP_NAME, nullptr)));
        if (!FFilter) {
            SetState(TState::NoServer);
            return false;
        }
        Pw().filter_add_listener(FFilter.get(), &FFilterListener, &filterEvents, this);
#if CANTOREL_MIDI_EITHER_FORM
        std::uint8_t formatBuffer[256];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(formatBuffer, sizeof formatBuffer);
        const spa_pod *params[] = {static_cast<const spa_pod *>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
            SPA_POD_Id(SPA_MEDIA_TYPE_application), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_control),
            SPA_FORMAT_CONTROL_types, SPA_POD_CHOICE_FLAGS_Int((1u << SPA_CONTROL_UMP) | (1u << SPA_CONTROL_Midi))))};
        const std::uint32_t paramCount = 1;
#else
        const spa_pod **params = nullptr;
        const std::uint32_t paramCount = 0;
#endif
        FPort = Pw().filter_add_port(FFilter.get(), PW_DIRECTION_INPUT, PW_FILTER_PORT_FLAG_MAP_BUFFERS, 0,
                                     Pw().properties_new(PW_KEY_FORMAT_DSP, InputFormat, PW_KEY_PORT_NAME, "input",
                                                         nullptr),
                                     params, paramCount);
        if (!FPort || Pw().filter_connect(FFilter.get(), PW_FILTER_FLAG_RT_PROCESS, nullptr, 0) < 0) {
            SetState(TState::NoServer);
            return false;
        }
        return true;
    }

#if CANTOREL_MIDI_EITHER_FORM
    // A PipeWire 1.4 input port that had two links and lost both loses track
    // of its mixing: the next link to come and go there crashes the process.
    // So a port left with no link is made anew.
    void RenewPort()
    {
        if (!FFilter)
            return;
        for (const auto &[id, link] : FLinks)
            if (link.InPort == FOwnPort)
                return; // linked again meanwhile
        // Links of ours to the old port, on their way, are made again to the new.
        for (auto &[id, port] : FPorts)
            if (!port.Unlinked)
                FOwnLinks.erase(id);
        spa_hook_remove(&FFilterListener); // its going is no state of ours
        FFilter.reset();                   // waits for the data thread to leave process()
        FPort = nullptr;
        FOwnNode = SPA_ID_INVALID;
        FOwnPort = SPA_ID_INVALID;
        FLinkedBefore = false;
        MakeFilter();
    }

    static void OnRenew(void *user, std::uint64_t) { static_cast<TImpl *>(user)->RenewPort(); }
#endif

    static void OnCoreError(void *user, std::uint32_t id, int, int res, const char *)
    {
        auto *self = static_cast<TImpl *>(user);
        if (id == PW_ID_CORE && res == -EPIPE)
            self->SetState(TState::NoServer);
    }

    static void OnFilterState(void *user, pw_filter_state, pw_filter_state state, const char *)
    {
        auto *self = static_cast<TImpl *>(user);
        if (state == PW_FILTER_STATE_ERROR || state == PW_FILTER_STATE_UNCONNECTED) {
            self->SetState(TState::NoServer);
            return;
        }
        if (state == PW_FILTER_STATE_PAUSED || state == PW_FILTER_STATE_STREAMING) {
            const std::uint32_t node = Pw().filter_get_node_id(self->FFilter.get());
            if (node != SPA_ID_INVALID && node != self->FOwnNode) {
                self->FOwnNode = node;
                self->LinkAll();
            }
            if (self->FState.load() == TState::Connecting)
                self->SetState(TState::Running);
        }
    }

    static void OnGlobal(void *user, std::uint32_t id, std::uint32_t, const char *type, std::uint32_t,
                         const spa_dict *props)
    {
        auto *self = static_cast<TImpl *>(user);
        if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0)
            self->AddNode(id, props);
        else if (std::strcmp(type, PW_TYPE_INTERFACE_Port) == 0)
            self->AddPort(id, props);
        else if (std::strcmp(type, PW_TYPE_INTERFACE_Link) == 0)
            self->AddLink(id, props);
    }

    static void OnGlobalRemove(void *user, std::uint32_t id)
    {
        auto *self = static_cast<TImpl *>(user);
        self->FNodes.erase(id);
        if (auto port = self->FPorts.find(id); port != self->FPorts.end()) {
            // The object is gone already; the proxy only waits to be freed.
            self->FOwnLinks.erase(id);
            self->FPorts.erase(port);
            self->UpdateSources();
        }
        if (auto link = self->FLinks.find(id); link != self->FLinks.end()) {
            if (link->second.InPort == self->FOwnPort && self->FOwnPort != SPA_ID_INVALID)
                if (auto port = self->FPorts.find(link->second.OutPort); port != self->FPorts.end())
                    port->second.Unlinked = true;
            self->FLinks.erase(link);
            self->UpdateSources();
        }
    }

    void AddNode(std::uint32_t id, const spa_dict *props)
    {
        const char *name = Lookup(props, PW_KEY_NODE_DESCRIPTION);
        if (!name)
            name = Lookup(props, PW_KEY_NODE_NICK);
        if (!name)
            name = Lookup(props, PW_KEY_NODE_NAME);
        FNodes[id] = name ? name : "";
    }

    void AddPort(std::uint32_t id, const spa_dict *props)
    {
        const char *format = Lookup(props, PW_KEY_FORMAT_DSP);
        if (!format || (std::strcmp(format, MidiFormat) != 0 && std::strcmp(format, UmpFormat) != 0))
            return;
        const char *direction = Lookup(props, PW_KEY_PORT_DIRECTION);
        TPort &port = FPorts[id];
        port.Node = IdProp(props, PW_KEY_NODE_ID);
        port.MidiOut = direction && std::strcmp(direction, "out") == 0;
        port.MidiIn = direction && std::strcmp(direction, "in") == 0;
        const char *alias = Lookup(props, PW_KEY_PORT_ALIAS);
        const char *name = Lookup(props, PW_KEY_PORT_NAME);
        if (alias)
            port.Name = alias;
        else if (auto node = FNodes.find(port.Node); node != FNodes.end() && !node->second.empty())
            port.Name = node->second + (name ? std::string(": ") + name : std::string());
        else
            port.Name = name ? name : "";
        if (port.MidiIn && port.Node == FOwnNode && FOwnNode != SPA_ID_INVALID) {
            FOwnPort = id;
            LinkAll();
        } else {
            Link(id, port);
        }
    }

    void AddLink(std::uint32_t id, const spa_dict *props)
    {
        FLinks[id] = {IdProp(props, PW_KEY_LINK_OUTPUT_PORT), IdProp(props, PW_KEY_LINK_INPUT_PORT)};
        UpdateSources();
    }

    void LinkAll()
    {
        if (FOwnPort == SPA_ID_INVALID) {
            // Our port may have been announced before our node's id was known.
            for (auto &[id, port] : FPorts)
                if (port.MidiIn && port.Node == FOwnNode)
                    FOwnPort = id;
        }
        for (auto &[id, port] : FPorts)
            Link(id, port);
        UpdateSources();
    }

    void Link(std::uint32_t id, TPort &port)
    {
        if (!port.MidiOut || FOwnLinks.count(id) || port.Node == FOwnNode || FOwnPort == SPA_ID_INVALID)
            return;
        const std::string outNode = std::to_string(port.Node), outPort = std::to_string(id);
        const std::string inNode = std::to_string(FOwnNode), inPort = std::to_string(FOwnPort);
        pw_properties *props = Pw().properties_new(PW_KEY_LINK_OUTPUT_NODE, outNode.c_str(), PW_KEY_LINK_OUTPUT_PORT,
                                                   outPort.c_str(), PW_KEY_LINK_INPUT_NODE, inNode.c_str(),
                                                   PW_KEY_LINK_INPUT_PORT, inPort.c_str(), PW_KEY_OBJECT_LINGER,
                                                   "false", nullptr);
        if (auto *link = static_cast<pw_proxy *>(pw_core_create_object(FCore.get(), "link-factory", PW_TYPE_INTERFACE_Link,
                                                                       PW_VERSION_LINK, &props->dict, 0)))
            FOwnLinks.emplace(id, TPwProxy(link));
        Pw().properties_free(props);
    }

    void UpdateSources()
    {
        std::vector<std::string> sources;
        for (const auto &[id, link] : FLinks) {
            if (link.InPort != FOwnPort || FOwnPort == SPA_ID_INVALID)
                continue;
            if (auto port = FPorts.find(link.OutPort); port != FPorts.end())
                sources.push_back(port->second.Name);
        }
#if CANTOREL_MIDI_EITHER_FORM
        if (sources.empty() && FLinkedBefore && FRenewEvent)
            pw_loop_signal_event(FLoop, FRenewEvent.get());
        FLinkedBefore = !sources.empty();
#endif
        {
            std::lock_guard lock(FSourcesMutex);
            if (sources == FSources)
                return;
            FSources = std::move(sources);
        }
        Wake();
    }

    // ---- the data thread: no allocation, no locks, no logging

    static void OnProcess(void *user, spa_io_position *position)
    {
        static_cast<TImpl *>(user)->Process(position);
    }

    void Process(spa_io_position *position)
    {
        pw_buffer *b = Pw().filter_dequeue_buffer(FPort);
        if (!b)
            return;
        spa_data &d = b->buffer->datas[0];
        spa_pod *pod = d.data && d.chunk ? static_cast<spa_pod *>(spa_pod_from_data(d.data, d.maxsize, d.chunk->offset,
                                                                                    d.chunk->size))
                                         : nullptr;
        if (pod && spa_pod_is_sequence(pod)) {
            const std::int64_t cycleNs = position ? std::int64_t(position->clock.nsec) : 0;
            const std::int64_t rate = position && position->clock.rate.denom ? position->clock.rate.denom : 48000;
            bool any = false;
            spa_pod_control *c;
            SPA_POD_SEQUENCE_FOREACH(reinterpret_cast<spa_pod_sequence *>(pod), c)
            {
                FEvents.fetch_add(1, std::memory_order_relaxed);
                const std::int64_t atNs = cycleNs + std::int64_t(c->offset) * 1'000'000'000 / rate;
                const auto push = [&](std::uint8_t note) {
                    if (const std::uint8_t key = MidiNoteKey(note))
                        any |= FNotes.Push({atNs, key});
                };
                if (c->type == SPA_CONTROL_Midi) {
                    // Each event is one message; a half message from another source must not run on.
                    FParser.Reset();
                    FParser.Feed(static_cast<const std::uint8_t *>(SPA_POD_BODY(&c->value)),
                                 SPA_POD_BODY_SIZE(&c->value), push);
                }
#if PW_CHECK_VERSION(1, 1, 0)
                else if (c->type == SPA_CONTROL_UMP) {
                    const auto *words = static_cast<const std::uint32_t *>(SPA_POD_BODY(&c->value));
                    std::size_t count = SPA_POD_BODY_SIZE(&c->value) / 4;
                    while (count > 0) {
                        const std::size_t used = UmpNoteOns(words, count, push);
                        words += used;
                        count -= used;
                    }
                }
#endif
            }
            if (any)
                Wake();
        }
        Pw().filter_queue_buffer(FPort, b);
    }

    const TOptions FOptions;
    const TFileDescriptor FWakeFd;
    std::atomic<TState> FState{TState::Connecting};
    TNoteQueue FNotes;
    std::atomic<int> FEvents{0};

    // control loop only
    bool FLinkedBefore = false; // our port had a link when the sources last changed
    std::uint32_t FOwnNode = SPA_ID_INVALID;
    std::uint32_t FOwnPort = SPA_ID_INVALID;
    std::map<std::uint32_t, std::string> FNodes;
    std::map<std::uint32_t, TPort> FPorts;
    std::map<std::uint32_t, TLink> FLinks;

    mutable std::mutex FSourcesMutex;
    std::vector<std::string> FSources;

    // data thread only
    TMidiParser FParser;

    void *FPort = nullptr; // the filter's
    spa_hook FCoreListener{};
    spa_hook FFilterListener{};
    spa_hook FRegistryListener{};

    // Last, so that they go first, while everything their callbacks reach is
    // still there (destroying the filter waits for the data thread to leave
    // process()). Declared in the order they are made; freed in reverse: our
    // links, the registry, the filter, the core, the context, the loop's
    // events, the loop.
    TPwThreadLoop FThreadLoop;
    pw_loop *FLoop = nullptr;
    TPwSource FStartEvent;
    TPwSource FRenewEvent;
    TPwContext FContext;
    TPwCore FCore;
    TPwFilter FFilter;
    TPwRegistry FRegistry;
    // Ours, by the output port they link from to ours: made once in the
    // port's lifetime.
    std::map<std::uint32_t, TPwProxy> FOwnLinks;
};

TMidiInput::TMidiInput()
    : TMidiInput(TOptions{})
{
}

TMidiInput::TMidiInput(const TOptions &options)
    : FImpl(std::make_unique<TImpl>(options))
{
}

TMidiInput::~TMidiInput() = default;

int TMidiInput::WakeFd() const { return FImpl->WakeFd(); }
void TMidiInput::Drain() { FImpl->Drain(); }
bool TMidiInput::PopNote(TMidiNote &note) { return FImpl->PopNote(note); }
TMidiInput::TState TMidiInput::State() const { return FImpl->State(); }
std::vector<std::string> TMidiInput::Sources() const { return FImpl->Sources(); }
int TMidiInput::EventsSeen() const { return FImpl->EventsSeen(); }
