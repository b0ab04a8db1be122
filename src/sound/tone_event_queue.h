#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// A start (hz > 0) or stop (hz == 0), stamped with the steady clock when asked.
struct TToneEvent {
    std::int64_t AtNs;
    std::uint16_t Hz;
};

// Single producer (the UI thread), single consumer (the device thread: its
// refill callback, and Clear() after a failure). Never allocates, never blocks.
class TToneEventQueue {
public:
    static constexpr std::size_t Capacity = 1024;

    // When full the event is lost, but the consumer still learns the last
    // wish once it catches up, so a lost stop cannot leave a tone hanging.
    bool Push(const TToneEvent &e)
    {
        FLatestHz.store(e.Hz, std::memory_order_relaxed);
        const std::size_t t = FTail.load(std::memory_order_relaxed);
        if (t - FHead.load(std::memory_order_acquire) == Capacity) {
            FLost.store(true, std::memory_order_release);
            return false;
        }
        FSlots[t % Capacity] = e;
        FTail.store(t + 1, std::memory_order_release);
        return true;
    }

    const TToneEvent *Front() const
    {
        const std::size_t h = FHead.load(std::memory_order_relaxed);
        if (h == FTail.load(std::memory_order_acquire))
            return nullptr;
        return &FSlots[h % Capacity];
    }

    // The event after Front(), if it is in already.
    const TToneEvent *Next() const
    {
        const std::size_t h = FHead.load(std::memory_order_relaxed);
        if (FTail.load(std::memory_order_acquire) - h < 2)
            return nullptr;
        return &FSlots[(h + 1) % Capacity];
    }

    bool Empty() const { return Front() == nullptr; }

    void Pop() { FHead.store(FHead.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

    // After the queue ran empty: true, with the last asked frequency, if
    // events were lost since the last call.
    bool TakeLost(std::uint16_t &hz)
    {
        if (!FLost.exchange(false, std::memory_order_acquire))
            return false;
        hz = FLatestHz.load(std::memory_order_relaxed);
        return true;
    }

    void Clear()
    {
        while (Front())
            Pop();
        std::uint16_t ignored;
        TakeLost(ignored);
    }

private:
    std::array<TToneEvent, Capacity> FSlots{};
    alignas(64) std::atomic<std::size_t> FHead{0};
    alignas(64) std::atomic<std::size_t> FTail{0};
    alignas(64) std::atomic<std::uint16_t> FLatestHz{0};
    std::atomic<bool> FLost{false};
};
