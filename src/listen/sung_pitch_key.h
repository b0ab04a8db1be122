#pragma once

#include "midi/midi_note_key.h"

#include <cmath>
#include <cstdint>

// The white key a sung pitch matches, 0 for none. The pitch is taken to the
// nearest semitone of the keyboard's scale (key 1 is C at 523.25 Hz), so it
// is within 50 cents of the key it names; from there it goes as a MIDI note
// does, octaves folded the same way: a child and a man singing one melody an
// octave or two apart play the same keys, and a black key's pitch is no key.
inline std::uint8_t SungPitchKey(double hz)
{
    constexpr double KeyOneHz = 523.2511;
    if (!(hz > 20.0 && hz < 20000.0))
        return 0;
    // Note 60 is key 1 on the MIDI side; 20 Hz ... 20 kHz stays in 0 ... 127.
    const long semitones = std::lround(12.0 * std::log2(hz / KeyOneHz));
    return MidiNoteKey(static_cast<std::uint8_t>(60 + semitones));
}
