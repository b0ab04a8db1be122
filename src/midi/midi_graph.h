#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The MIDI input's link rules, apart from the server: the registry's news
// (nodes, ports and links that come and go, and which node is ours) go in,
// and the links to make and the sources now linked come out. Every MIDI
// output port is linked to our input port once in the port's lifetime: one
// there at the start, one that comes later, one that leaves and comes back
// (as a new port). A link to us that goes while its port stays was the
// player's doing, and stays gone. Ids are the registry's; one thread only.
class TMidiGraph {
public:
    static constexpr std::uint32_t NoId = 0xffffffff;

    enum class TDirection {
        In,
        Out
    };
    enum class TFormat {
        Other, // not MIDI: audio, video, anything else
        Bytes, // MIDI 1.0 bytes
        Ump,   // Universal MIDI Packets (PipeWire 1.4 on)
    };

    struct TNode {
        std::string Description, Nick, Name; // empty when the node has none
        // One node for many devices (the ALSA sequencer's bridge): its ports
        // name the keyboards.
        bool Bridge = false;
    };
    struct TPort {
        std::uint32_t Node = NoId;
        TDirection Direction = TDirection::Out;
        TFormat Format = TFormat::Other;
        std::string Name, Alias;
    };
    struct TLinkRequest {
        std::uint32_t OutNode, OutPort, InNode, InPort;
        bool operator==(const TLinkRequest &) const = default;
    };

    // What the caller does after an event.
    struct TActions {
        std::vector<TLinkRequest> Make;
        // Output ports whose link of ours is no longer kept: their link
        // objects may go.
        std::vector<std::uint32_t> Drop;
        bool SourcesChanged = false;
        // Our port lost its last link: make it anew (see RenewEmptyPort).
        bool RenewPort = false;
    };

    struct TOptions {
        // PipeWire 1.4's input ports mix their links badly once all of them
        // went: a port left with no link after it had one is to be made anew.
        bool RenewEmptyPort = false;
    };

    TMidiGraph() = default;
    explicit TMidiGraph(const TOptions &options);

    TActions NodeAdded(std::uint32_t id, const TNode &node);
    TActions PortAdded(std::uint32_t id, const TPort &port);
    TActions LinkAdded(std::uint32_t id, std::uint32_t outPort, std::uint32_t inPort);
    // Any global: node, port or link.
    TActions Removed(std::uint32_t id);
    // The node id of our filter, once the server gave one.
    TActions OwnNode(std::uint32_t id);
    // Our port is being made anew, as RenewPort asked; nothing when it got
    // a link again meanwhile (then `renewing` is false). Links of ours that
    // did not go by the player's hand are made again to the new port.
    TActions RenewingPort(bool &renewing);

    // The output ports linked to ours, in the order they were linked, by the
    // names the desktop shows for them: the node's description, or for a
    // bridge's port the device's name in its alias. Two of one name are told
    // apart by a number, "Keystation 49" and "Keystation 49 (2)", which each
    // keeps while its port is there.
    const std::vector<std::string> &Sources() const { return FSources; }

private:
    struct TKnownPort {
        TPort Port;
        std::string Name;       // as the player knows it, without the number
        int Number = 1;         // among the ports of that name
        bool Requested = false; // a link of ours was asked for, once in the port's lifetime
        bool Unlinked = false;  // its link to our port went while the port stayed: the player's doing
    };
    struct TKnownLink {
        std::uint32_t OutPort, InPort;
    };

    bool IsOwnInput(const TPort &port) const;
    void Link(std::uint32_t id, TKnownPort &port, TActions &actions);
    void LinkAll(TActions &actions);
    void UpdateSources(TActions &actions);
    std::string NameOf(const TPort &port) const;
    int FreeNumber(const std::string &name) const;

    TOptions FOptions;
    std::uint32_t FOwnNode = NoId;
    std::uint32_t FOwnPort = NoId;
    bool FLinkedBefore = false; // our port had a link when the sources last changed
    std::map<std::uint32_t, TNode> FNodes;
    std::map<std::uint32_t, TKnownPort> FPorts;
    std::map<std::uint32_t, TKnownLink> FLinks;
    std::vector<std::string> FSources;
};
