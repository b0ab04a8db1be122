/*
 * Keeps maps of the nodes, ports and links it is told of and answers each event with the actions
 * that follow from it. Our node's id and its input port may become known in either order; links
 * are asked for once both are there. Changes to the links lead to UpdateSources(), which rebuilds
 * the list of names and notices when our port loses its last link. RenewingPort() then forgets the
 * old port, so that the next one is linked afresh.
 */
#include "midi/midi_graph.h"

#include <initializer_list>
#include <utility>

TMidiGraph::TMidiGraph(const TOptions &options)
    : FOptions(options)
{
}

// A port takes its name when it is added, so a node told after its port does not rename it.
TMidiGraph::TActions TMidiGraph::NodeAdded(std::uint32_t id, const TNode &node)
{
    FNodes[id] = node;
    return {};
}

TMidiGraph::TActions TMidiGraph::PortAdded(std::uint32_t id, const TPort &port)
{
    TActions actions;
    if (port.Format == TFormat::Other)
        return actions;
    // Erased before FreeNumber() looks, or the old entry would still hold its number and a lone
    // keyboard told twice would become number 2.
    FPorts.erase(id); // told again: it is named afresh
    const std::string name = NameOf(port);
    const int number = FreeNumber(name);
    TKnownPort &known = FPorts[id];
    known = {port, name, number};
    if (IsOwnInput(port)) {
        FOwnPort = id;
        LinkAll(actions);
    } else {
        Link(id, known, actions);
    }
    return actions;
}

TMidiGraph::TActions TMidiGraph::LinkAdded(std::uint32_t id, std::uint32_t outPort, std::uint32_t inPort)
{
    TActions actions;
    FLinks[id] = {outPort, inPort};
    UpdateSources(actions);
    return actions;
}

TMidiGraph::TActions TMidiGraph::Removed(std::uint32_t id)
{
    TActions actions;
    FNodes.erase(id);
    if (auto port = FPorts.find(id); port != FPorts.end()) {
        if (port->second.Requested)
            actions.Drop.push_back(id);
        if (id == FOwnPort)
            FOwnPort = NoId;
        FPorts.erase(port);
        UpdateSources(actions);
    }
    if (auto link = FLinks.find(id); link != FLinks.end()) {
        // The mark needs both ports still known. When the output port went first there is no entry
        // to mark; when ours did, FOwnPort is NoId and the output port stays free to be linked
        // again.
        if (FOwnPort != NoId && link->second.InPort == FOwnPort)
            if (auto port = FPorts.find(link->second.OutPort); port != FPorts.end())
                port->second.Unlinked = true;
        FLinks.erase(link);
        UpdateSources(actions);
    }
    return actions;
}

TMidiGraph::TActions TMidiGraph::OwnNode(std::uint32_t id)
{
    TActions actions;
    if (id == NoId || id == FOwnNode)
        return actions;
    FOwnNode = id;
    LinkAll(actions);
    return actions;
}

TMidiGraph::TActions TMidiGraph::RenewingPort(bool &renewing)
{
    TActions actions;
    renewing = false;
    for (const auto &[id, link] : FLinks)
        if (FOwnPort != NoId && link.InPort == FOwnPort)
            return actions; // linked again meanwhile
    renewing = true;
    // Ports marked Unlinked keep Requested set, so Link() passes them over for the new port too.
    for (auto &[id, known] : FPorts)
        if (known.Requested && !known.Unlinked) {
            known.Requested = false;
            actions.Drop.push_back(id);
        }
    // With the id forgotten, OwnNode() accepts even the same id again and runs LinkAll().
    FOwnNode = NoId;
    FOwnPort = NoId;
    FLinkedBefore = false;
    return actions;
}

bool TMidiGraph::IsOwnInput(const TPort &port) const
{
    return port.Direction == TDirection::In && FOwnNode != NoId && port.Node == FOwnNode;
}

void TMidiGraph::Link(std::uint32_t id, TKnownPort &known, TActions &actions)
{
    // Without our port nothing is marked as requested, so a later LinkAll() still makes the link.
    // Our own node's outputs are passed over, as they would feed back into its input.
    if (known.Port.Direction != TDirection::Out || known.Requested || known.Port.Node == FOwnNode
        || FOwnPort == NoId)
        return;
    known.Requested = true;
    actions.Make.push_back({known.Port.Node, id, FOwnNode, FOwnPort});
}

void TMidiGraph::LinkAll(TActions &actions)
{
    // Our port may have been announced before our node's id was known.
    if (FOwnPort == NoId)
        for (const auto &[id, known] : FPorts)
            if (IsOwnInput(known.Port))
                FOwnPort = id;
    for (auto &[id, known] : FPorts)
        Link(id, known, actions);
    UpdateSources(actions);
}

void TMidiGraph::UpdateSources(TActions &actions)
{
    std::vector<std::string> sources;
    for (const auto &[id, link] : FLinks) {
        if (FOwnPort == NoId || link.InPort != FOwnPort)
            continue;
        if (auto port = FPorts.find(link.OutPort); port != FPorts.end())
            sources.push_back(port->second.Number > 1
                                  ? port->second.Name + " (" + std::to_string(port->second.Number) + ")"
                                  : port->second.Name);
    }
    // Asked once for each loss: the flag below turns false with the empty list, and stays so until
    // our port has a link again.
    if (FOptions.RenewEmptyPort && sources.empty() && FLinkedBefore)
        actions.RenewPort = true;
    FLinkedBefore = !sources.empty();
    if (sources == FSources)
        return;
    FSources = std::move(sources);
    actions.SourcesChanged = true;
}

std::string TMidiGraph::NameOf(const TPort &port) const
{
    if (auto found = FNodes.find(port.Node); found != FNodes.end() && !found->second.Bridge) {
        const TNode &node = found->second;
        for (const std::string *name : {&node.Description, &node.Nick, &node.Name})
            if (!name->empty())
                return *name;
    }
    // The sequencer's "client:port", as "Keystation 49:Keystation 49 MIDI 1":
    // the client is the device.
    const std::string &path = !port.Alias.empty() ? port.Alias : port.Name;
    const std::string::size_type colon = path.find(':');
    // A path that starts with a colon would give an empty name, so it is kept whole, as is one
    // without a colon.
    return colon != 0 && colon != std::string::npos ? path.substr(0, colon) : path;
}

// The lowest number no output port of that name holds: with 1 and 3 taken it gives 2, and the
// others keep theirs.
int TMidiGraph::FreeNumber(const std::string &name) const
{
    for (int number = 1;; ++number) {
        bool taken = false;
        for (const auto &[id, known] : FPorts)
            taken |= known.Port.Direction == TDirection::Out && known.Name == name && known.Number == number;
        if (!taken)
            return number;
    }
}
