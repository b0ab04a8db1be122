#pragma once

#include <cstdint>

// The pitch the PC's interval timer would produce for a requested frequency:
// its 1193180 Hz clock divided by an integer divisor, of which the timer keeps
// only the low 16 bits (a divisor of 0 counts 65536). 523 Hz becomes 523.10 Hz.
constexpr double TimerClockHz = 1193180.0;

constexpr std::uint32_t TimerDivisor(std::uint16_t hz)
{
    if (hz == 0)
        return 65536u; // the counter's longest period
    const std::uint32_t low = (1193180u / hz) & 0xFFFFu;
    return low == 0 ? 65536u : low;
}

constexpr double TimerPitch(std::uint16_t hz)
{
    return TimerClockHz / TimerDivisor(hz);
}
