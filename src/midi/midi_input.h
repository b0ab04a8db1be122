#pragma once

#include "identity/app_identity.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A key the MIDI input played, stamped with the steady-clock time of the
// graph cycle (and frame within it) that carried it.
struct TMidiNote {
    std::int64_t AtNs;
    std::uint8_t Key;
};

// MIDI keyboards through PipeWire: one MIDI input port of the program's own,
// linked by the program to every MIDI output port in the graph, those there
// at start and those that come later. The links are the program's: they go
// when it exits, and one the player removes stays removed until its port
// goes and comes back. Everything runs on threads of its own; the notes
// come to the UI thread through Notes(), and WakeFd() becomes readable
// whenever there are notes or the state or the sources changed.
class TMidiInput {
public:
    enum class TState {
        Connecting, // asking the server
        Running,    // the port is in the graph
        NoServer,   // no PipeWire server answered, or it went away
    };

    struct TOptions {
        // The node's name in the graph; tests run two at once.
        std::string NodeName = CANTOREL_COMMAND;
    };

    TMidiInput();
    explicit TMidiInput(const TOptions &options);
    ~TMidiInput();

    TMidiInput(const TMidiInput &) = delete;
    TMidiInput &operator=(const TMidiInput &) = delete;

    // An eventfd; the UI thread calls Drain() when it is readable. -1 when
    // not even that could be made.
    int WakeFd() const;
    void Drain();

    // Played keys (1 ... 10), oldest first; UI thread only.
    bool PopNote(TMidiNote &note);

    TState State() const;
    // The output ports linked to ours now, by the names the player knows them by.
    std::vector<std::string> Sources() const;
    // MIDI events received since the start, keys or not: for tests to know
    // that a new link carries events.
    int EventsSeen() const;

    class TImpl;

private:
    std::unique_ptr<TImpl> FImpl;
};
