#pragma once

#include <array>
#include <cstdint>

// Hertz of white key 1 ... 10: the C major scale from C5, equal temperament
// rounded to whole hertz. Index 0 is unused so that keys index directly.
inline constexpr std::array<std::uint16_t, 11> NoteFrequency{
    0, 523, 587, 659, 698, 784, 880, 988, 1047, 1175, 1319};
