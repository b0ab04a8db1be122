#pragma once

#include "base/spsc_queue.h"
#include "midi/midi_graph.h"
#include "midi/midi_input.h"
#include "midi/midi_parser.h"

#include <spa/node/io.h>
#include <spa/pod/pod.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

// Our MIDI input port's side of PipeWire: the forms of MIDI it takes, and
// the reading of its buffers on the graph's data thread.
//
// From PipeWire 1.4 on, MIDI in the graph is Universal MIDI Packets: the
// ALSA sequencer's ports (every USB keyboard) offer only those, while older
// clients still send MIDI 1.0 bytes. Our port then offers both control
// types, so it links to either; the port settles on one and PipeWire
// converts what comes in the other. Before 1.4 the port takes MIDI 1.0
// bytes, as everything did then.
namespace midi_port {

// The port's format.dsp.
extern const char *const DspFormat;

// PipeWire 1.4's input ports lose track of their mixing once their last link
// went: such a port is to be made anew (TMidiGraph's RenewEmptyPort).
extern const bool RenewsEmptyPort;

// The port's EnumFormat parameters, built in `buffer`; their count.
std::uint32_t FormatParams(std::uint8_t (&buffer)[256], const spa_pod *(&params)[1]);

// A port's format.dsp as the link rules know it; null is no MIDI.
TMidiGraph::TFormat FormatOf(const char *dspFormat);

} // namespace midi_port

// Notes from the graph's data thread to the UI thread. When full the newest
// note is lost, which only a flood of notes faster than anyone plays can cause.
using TMidiNoteQueue = TSpscQueue<TMidiNote, 256>;

// Reads one buffer of our port on the data thread: no allocation, no locks,
// no logging. Each MIDI event is stamped with the time of its frame in the
// cycle.
class TMidiPortReader {
public:
    // True when a key was queued.
    bool Read(const spa_pod *pod, const spa_io_position *position, TMidiNoteQueue &notes);

    // MIDI events read since the start, keys or not; any thread.
    int Events() const { return FEvents.load(std::memory_order_relaxed); }

private:
    TMidiParser FParser;
    std::atomic<int> FEvents{0};
};
