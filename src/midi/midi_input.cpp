/*
 * Gives the program one MIDI input port in the PipeWire graph and turns the keys played there into
 * notes the UI thread pops from a queue. The constructor starts a loop thread, and an event on it
 * connects the core, makes the filter with its port, then listens to the registry. News of nodes,
 * ports and links goes to the graph model, and Carry turns its answers into links made or dropped,
 * a port renewal or a new list of sources. Meanwhile the data thread runs Process, which fills the
 * queue. All of them signal one eventfd, after which the UI looks at notes, state and sources
 * alike.
 */
#include "midi/midi_input.h"

#include "base/file_descriptor.h"
#include "client/pipewire_objects.h"
#include "identity/app_identity.h"
#include "midi/midi_graph.h"
#include "midi/midi_port.h"

#include <pipewire/filter.h>
#include <pipewire/pipewire.h>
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

const char *Lookup(const spa_dict *props, const char *key)
{
    // spa_dict_lookup reads through the pointer it is given, so a global without properties has to
    // count as one where every key is absent.
    return props ? spa_dict_lookup(props, key) : nullptr;
}

std::string Text(const spa_dict *props, const char *key)
{
    const char *s = Lookup(props, key);
    // A std::string may not be built from null. Callers cannot tell a missing property from an
    // empty one.
    return s ? s : "";
}

std::uint32_t IdProp(const spa_dict *props, const char *key)
{
    const char *s = Lookup(props, key);
    // A missing id must not become 0, because 0 is a real id in PipeWire, that of the core.
    return s ? std::uint32_t(std::strtoul(s, nullptr, 10)) : SPA_ID_INVALID;
}

TMidiGraph::TNode NodeOf(const spa_dict *props)
{
    // The values are matched to TNode's fields by position, so their order here must follow the
    // struct.
    return {Text(props, PW_KEY_NODE_DESCRIPTION), Text(props, PW_KEY_NODE_NICK), Text(props, PW_KEY_NODE_NAME),
            Text(props, PW_KEY_MEDIA_CLASS) == "Midi/Bridge"};
}

TMidiGraph::TPort PortOf(const spa_dict *props)
{
    TMidiGraph::TPort port;
    port.Node = IdProp(props, PW_KEY_NODE_ID);
    port.Format = midi_port::FormatOf(Lookup(props, PW_KEY_FORMAT_DSP));
    const std::string direction = Text(props, PW_KEY_PORT_DIRECTION);
    // Only "in" sets a direction; "out" keeps the one a new TPort starts with. Any other text, or
    // none, overrides the format found above, which is why the format is read first.
    if (direction == "in")
        port.Direction = TMidiGraph::TDirection::In;
    else if (direction != "out")
        port.Format = TMidiGraph::TFormat::Other; // of no use to us
    port.Name = Text(props, PW_KEY_PORT_NAME);
    port.Alias = Text(props, PW_KEY_PORT_ALIAS);
    return port;
}

} // namespace

// Threads: the control loop (our pw_thread_loop: registry, links, states),
// the graph's data thread (process(): parses and queues notes) and the UI
// thread (PopNote, Sources, State). The data thread only pushes to the note
// queue and writes the eventfd. The link rules are TMidiGraph's: this class
// hands it the registry's news and carries out its answers.
class TMidiInput::TImpl {
public:
    // Each early return leaves an object that can still be used: the state is NoServer, the queue
    // stays empty and the eventfd has been signalled.
    explicit TImpl(const TOptions &options)
        : FOptions(options)
        , FWakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
        , FGraph(TMidiGraph::TOptions{midi_port::RenewsEmptyPort})
    {
        // A non-empty answer means the library could not be opened, so no Pw() call may come
        // before this check.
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
        // Both events are made before the thread starts, since Carry signals FRenewEvent from
        // callbacks without checking it for null.
        FStartEvent = AddPwEvent(FLoop, &TImpl::OnStart, this);
        FRenewEvent = AddPwEvent(FLoop, &TImpl::OnRenew, this);
        Pw().thread_loop_unlock(FThreadLoop.get());
        if (!FStartEvent || !FRenewEvent || Pw().thread_loop_start(FThreadLoop.get()) < 0) {
            SetState(TState::NoServer);
            return;
        }
        // Set up on the loop's thread: the real-time module may wait for RTKit.
        pw_loop_signal_event(FLoop, FStartEvent.get());
    }

    // The loop's thread stops first; the members then go in reverse order.
    ~TImpl()
    {
        // Stopping waits for the loop's thread to end, so no registry or core callback can run
        // while the members are being destroyed on the caller's thread.
        if (FThreadLoop)
            Pw().thread_loop_stop(FThreadLoop.get());
    }

    int WakeFd() const { return FWakeFd.Get(); }

    void Drain()
    {
        // Reading an eventfd returns its whole count and sets it to 0, so one read answers three
        // wakes as well as one. With nothing pending the read fails at once instead of blocking.
        // Call this before popping notes: done afterwards, it could wipe out the wake of a note
        // that has just been queued.
        std::uint64_t count;
        if (FWakeFd.Valid())
            (void)!read(FWakeFd.Get(), &count, sizeof count);
    }

    bool PopNote(TMidiNote &note) { return FNotes.Pop(note); }
    int EventsSeen() const { return FReader.Events(); }
    TState State() const { return FState.load(); }

    std::vector<std::string> Sources() const
    {
        // The caller gets a copy, so the lock lasts only as long as the copying and Carry may
        // replace the list right after.
        std::lock_guard lock(FSourcesMutex);
        return FSources;
    }

private:
    void Wake()
    {
        // Called from the loop's thread, the data thread and the constructor, with no lock: each
        // write adds 1 to the kernel's counter. The write can be refused when the counter is full,
        // but then the descriptor is readable anyway, so the result may be ignored.
        const std::uint64_t one = 1;
        if (FWakeFd.Valid())
            (void)!write(FWakeFd.Get(), &one, sizeof one);
    }

    void SetState(TState state)
    {
        // Stored before the wake, so that whoever wakes up finds the new state.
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
        // The listener keeps a pointer to this table, not a copy, so the table has to outlive the
        // hook; hence static. The same goes for the registry's and the filter's tables.
        static const pw_core_events coreEvents = [] {
            pw_core_events e{};
            e.version = PW_VERSION_CORE_EVENTS;
            e.error = &TImpl::OnCoreError;
            return e;
        }();
        pw_core_add_listener(FCore.get(), &FCoreListener, &coreEvents, this);

        // Without a port of ours there is nothing to link to, so the registry is not even asked
        // for.
        if (!MakeFilter())
            return;

        // A new registry first reports the globals that already exist, then those that come later,
        // so keyboards present at the start take the same path through OnGlobal as those plugged
        // in afterwards.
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
        // pw_filter_new takes over the properties, so they are not freed here, unlike those in
        // MakeLink.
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
        // FormatParams builds the parameter inside this buffer and params points into it, so both
        // must live until the port has been added.
        std::uint8_t formatBuffer[256];
        const spa_pod *params[1] = {};
        const std::uint32_t paramCount = midi_port::FormatParams(formatBuffer, params);
        // MAP_BUFFERS makes the buffers' memory readable through datas[0].data, which Process
        // relies on. The 0 asks for no user data of our own: the pointer that comes back serves
        // only as the port's handle.
        FPort = Pw().filter_add_port(FFilter.get(), PW_DIRECTION_INPUT, PW_FILTER_PORT_FLAG_MAP_BUFFERS, 0,
                                     Pw().properties_new(PW_KEY_FORMAT_DSP, midi_port::DspFormat, PW_KEY_PORT_NAME,
                                                         "input", nullptr),
                                     paramCount ? params : nullptr, paramCount);
        // RT_PROCESS has OnProcess called directly on the data thread. FPort is set before the
        // filter is connected, so Process never sees it unset.
        if (!FPort || Pw().filter_connect(FFilter.get(), PW_FILTER_FLAG_RT_PROCESS, nullptr, 0) < 0) {
            SetState(TState::NoServer);
            return false;
        }
        return true;
    }

    // Our port lost its last link where that breaks it (TMidiGraph's
    // RenewEmptyPort): it is made anew, a moment later, outside the
    // registry's callback.
    static void OnRenew(void *user, std::uint64_t) { static_cast<TImpl *>(user)->RenewPort(); }

    void RenewPort()
    {
        // There is no filter if an earlier attempt to make one failed.
        if (!FFilter)
            return;
        bool renewing = false;
        // The graph is asked again, since the registry may have brought other news between the
        // signal and this event. Its actions are carried out whether or not the port is renewed.
        Carry(FGraph.RenewingPort(renewing));
        if (!renewing)
            return;
        // With the hook still in place, OnFilterState would take the old filter's UNCONNECTED for
        // a lost server and set NoServer.
        spa_hook_remove(&FFilterListener); // its going is no state of ours
        FFilter.reset();                   // waits for the data thread to leave process()
        // Cleared only after the filter is gone, because Process uses it until then.
        FPort = nullptr;
        // A failure sets NoServer by itself. On success the new node has an id of its own, which
        // OnFilterState passes to the graph once the filter is paused or streaming.
        MakeFilter();
    }

    static void OnCoreError(void *user, std::uint32_t id, int, int res, const char *)
    {
        auto *self = static_cast<TImpl *>(user);
        // Only a broken connection, EPIPE on the core itself, counts as losing the server. An
        // error on another object, such as a refused link, leaves the state alone.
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
            self->Carry(self->FGraph.OwnNode(Pw().filter_get_node_id(self->FFilter.get())));
            // Running follows only from Connecting, so moving between paused and streaming does
            // not wake the UI again, and a NoServer already set stays.
            if (self->FState.load() == TState::Connecting)
                self->SetState(TState::Running);
        }
    }

    static void OnGlobal(void *user, std::uint32_t id, std::uint32_t, const char *type, std::uint32_t,
                         const spa_dict *props)
    {
        auto *self = static_cast<TImpl *>(user);
        TMidiGraph &graph = self->FGraph;
        // The interface's name decides. Other kinds of global, such as clients and devices, are
        // passed over.
        if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0)
            self->Carry(graph.NodeAdded(id, NodeOf(props)));
        else if (std::strcmp(type, PW_TYPE_INTERFACE_Port) == 0)
            self->Carry(graph.PortAdded(id, PortOf(props)));
        else if (std::strcmp(type, PW_TYPE_INTERFACE_Link) == 0)
            self->Carry(graph.LinkAdded(id, IdProp(props, PW_KEY_LINK_OUTPUT_PORT),
                                        IdProp(props, PW_KEY_LINK_INPUT_PORT)));
    }

    static void OnGlobalRemove(void *user, std::uint32_t id)
    {
        auto *self = static_cast<TImpl *>(user);
        // The registry gives a bare id without a type, so the graph has to know for itself what
        // the id stood for, if anything.
        self->Carry(self->FGraph.Removed(id));
    }

    // Runs on the loop's thread only, as it touches FOwnLinks and FGraph without a lock. Drop
    // comes before Make because both go by output port: if port 42 is in both, the other order
    // would erase the link just made.
    void Carry(const TMidiGraph::TActions &actions)
    {
        // The objects are gone already, or on their way; the proxies only wait to be freed.
        for (const std::uint32_t port : actions.Drop)
            FOwnLinks.erase(port);
        for (const TMidiGraph::TLinkRequest &link : actions.Make)
            MakeLink(link);
        if (actions.RenewPort)
            pw_loop_signal_event(FLoop, FRenewEvent.get());
        if (actions.SourcesChanged) {
            {
                // The lock is let go before the wake, so the UI thread is not woken just to wait
                // for it.
                std::lock_guard lock(FSourcesMutex);
                FSources = FGraph.Sources();
            }
            Wake();
        }
    }

    void MakeLink(const TMidiGraph::TLinkRequest &link)
    {
        // Properties hold text only, so the ids are passed as decimal strings.
        const std::string outNode = std::to_string(link.OutNode), outPort = std::to_string(link.OutPort);
        const std::string inNode = std::to_string(link.InNode), inPort = std::to_string(link.InPort);
        // With linger off, the server removes the link when this client goes, even if the program
        // is killed.
        pw_properties *props = Pw().properties_new(PW_KEY_LINK_OUTPUT_NODE, outNode.c_str(), PW_KEY_LINK_OUTPUT_PORT,
                                                   outPort.c_str(), PW_KEY_LINK_INPUT_NODE, inNode.c_str(),
                                                   PW_KEY_LINK_INPUT_PORT, inPort.c_str(), PW_KEY_OBJECT_LINGER,
                                                   "false", nullptr);
        // The proxy comes back before the server has answered, so having one does not prove that
        // the link exists; the link itself is reported through OnGlobal.
        if (auto *proxy = static_cast<pw_proxy *>(pw_core_create_object(FCore.get(), "link-factory",
                                                                        PW_TYPE_INTERFACE_Link, PW_VERSION_LINK,
                                                                        &props->dict, 0)))
            FOwnLinks.insert_or_assign(link.OutPort, TPwProxy(proxy));
        // Creating the object only reads the dictionary, so the properties are still ours to free.
        Pw().properties_free(props);
    }

    // ---- the data thread: no allocation, no locks, no logging

    static void OnProcess(void *user, spa_io_position *position)
    {
        static_cast<TImpl *>(user)->Process(position);
    }

    void Process(spa_io_position *position)
    {
        // A buffer taken here must be queued again whatever it holds; a return in between would
        // keep it from the port for good.
        pw_buffer *b = Pw().filter_dequeue_buffer(FPort);
        if (!b)
            return;
        spa_data &d = b->buffer->datas[0];
        // spa_pod_from_data gives null when the chunk does not lie within maxsize or the pod does
        // not fit in it. Read takes a null pod as nothing to do.
        const spa_pod *pod = d.data && d.chunk ? static_cast<const spa_pod *>(spa_pod_from_data(
                                 d.data, d.maxsize, d.chunk->offset, d.chunk->size))
                                               : nullptr;
        // One wake covers all the notes of a buffer.
        if (FReader.Read(pod, position, FNotes))
            Wake();
        // Must follow Read, as the pod lies in this buffer's memory, which may be filled anew once
        // queued.
        Pw().filter_queue_buffer(FPort, b);
    }

    const TOptions FOptions;
    const TFileDescriptor FWakeFd;
    std::atomic<TState> FState{TState::Connecting};
    TMidiNoteQueue FNotes;

    // control loop only
    TMidiGraph FGraph;

    mutable std::mutex FSourcesMutex;
    // The UI thread's copy of the graph's list, since FGraph itself has no lock.
    std::vector<std::string> FSources;

    // data thread only, but for its count of events
    TMidiPortReader FReader;

    // Set on the loop's thread and used on the data thread without a lock, so it may change only
    // while no connected filter exists.
    void *FPort = nullptr; // the filter's
    // The hooks are declared before the objects they listen to, and so outlive them.
    spa_hook FCoreListener{};
    spa_hook FFilterListener{};
    spa_hook FRegistryListener{};

    // Last, so that they go first, while everything their callbacks reach is
    // still there (destroying the filter waits for the data thread to leave
    // process()). Declared in the order they are made; freed in reverse: our
    // links, the registry, the filter, the core, the context, the loop's
    // events, the loop.
    TPwThreadLoop FThreadLoop;
    // Borrowed from FThreadLoop, so never freed by itself.
    pw_loop *FLoop = nullptr;
    TPwSource FStartEvent;
    TPwSource FRenewEvent;
    TPwContext FContext;
    TPwCore FCore;
    TPwFilter FFilter;
    TPwRegistry FRegistry;
    // Ours, by the output port they link from to ours.
    std::map<std::uint32_t, TPwProxy> FOwnLinks;
};

TMidiInput::TMidiInput()
    : TMidiInput(TOptions{})
{
}

// Returns without waiting for the server; State() tells how the connection went.
TMidiInput::TMidiInput(const TOptions &options)
    : FImpl(std::make_unique<TImpl>(options))
{
}

// Defined here because unique_ptr needs the whole TImpl to delete it, and the header only declares
// it.
TMidiInput::~TMidiInput() = default;

int TMidiInput::WakeFd() const { return FImpl->WakeFd(); }
void TMidiInput::Drain() { FImpl->Drain(); }
bool TMidiInput::PopNote(TMidiNote &note) { return FImpl->PopNote(note); }
TMidiInput::TState TMidiInput::State() const { return FImpl->State(); }
std::vector<std::string> TMidiInput::Sources() const { return FImpl->Sources(); }
int TMidiInput::EventsSeen() const { return FImpl->EventsSeen(); }
