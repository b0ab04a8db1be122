#pragma once

#include <cstdint>

// The on-screen key a MIDI note plays: key 1 is middle C (note 60) and keys
// 1 ... 10 are the white notes from there up to E (76). A white note outside
// 60 ... 76 moves by whole octaves into 60 ... 71, so any octave of a small
// keyboard plays keys 1 ... 7. Black notes are no key: 0.
constexpr std::uint8_t MidiNoteKey(std::uint8_t note)
{
    if (note > 127)
        return 0;
    int n = note;
    if (n > 76)
        n = 60 + (n - 60) % 12;
    else if (n < 60)
        n = 71 - (71 - n) % 12;
    // Semitone within the octave to white-key index, 0 for a black note.
    constexpr std::uint8_t White[12] = {1, 0, 2, 0, 3, 4, 0, 5, 0, 6, 0, 7};
    const std::uint8_t inOctave = White[(n - 60) % 12];
    if (inOctave == 0)
        return 0;
    return static_cast<std::uint8_t>(inOctave + (n >= 72 ? 7 : 0));
}
