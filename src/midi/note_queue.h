#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// A key the MIDI input played, stamped with the steady-clock time of the
// graph cycle (and frame within it) that carried it.
struct TMidiNote {
    std::int64_t AtNs;
    std::uint8_t Key;
};

// Single producer (the graph's data thread), single consumer (the UI
// thread). Never allocates, never blocks; when full the newest note is lost,
// which only a flood of notes faster than anyone plays can cause.
class TMidiNoteQueue {
public:
    static constexpr std::size_t Capacity = 256;

    bool Push(const TMidiNote &note)
    {
        const std::size_t t = FTail.load(std::memory_order_relaxed);
        if (t - FHead.load(std::memory_order_acquire) == Capacity)
            return false;
        FSlots[t % Capacity] = note;
        FTail.store(t + 1, std::memory_order_release);
        return true;
    }

    bool Pop(TMidiNote &note)
    {
        const std::size_t h = FHead.load(std::memory_order_relaxed);
        if (h == FTail.load(std::memory_order_acquire))
            return false;
        note = FSlots[h % Capacity];
        FHead.store(h + 1, std::memory_order_release);
        return true;
    }

private:
    std::array<TMidiNote, Capacity> FSlots{};
    alignas(64) std::atomic<std::size_t> FHead{0};
    alignas(64) std::atomic<std::size_t> FTail{0};
};
