#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// A start (hz > 0) or stop (hz == 0), stamped with the steady clock when asked.
struct TToneEvent {
    std::int64_t atNs;
    std::uint16_t hz;
};

// Single producer (the UI thread), single consumer (the device thread: its
// refill callback, and clear() after a failure). Never allocates, never blocks.
class TToneEventQueue {
public:
    static constexpr std::size_t Capacity = 1024;

    // When full the event is lost, but the consumer still learns the last
    // wish once it catches up, so a lost stop cannot leave a tone hanging.
    bool push(const TToneEvent &e)
    {
        latestHz.store(e.hz, std::memory_order_relaxed);
        const std::size_t t = tail.load(std::memory_order_relaxed);
        if (t - head.load(std::memory_order_acquire) == Capacity) {
            lost.store(true, std::memory_order_release);
            return false;
        }
        slots[t % Capacity] = e;
        tail.store(t + 1, std::memory_order_release);
        return true;
    }

    const TToneEvent *front() const
    {
        const std::size_t h = head.load(std::memory_order_relaxed);
        if (h == tail.load(std::memory_order_acquire))
            return nullptr;
        return &slots[h % Capacity];
    }

    // The event after front(), if it is in already.
    const TToneEvent *next() const
    {
        const std::size_t h = head.load(std::memory_order_relaxed);
        if (tail.load(std::memory_order_acquire) - h < 2)
            return nullptr;
        return &slots[(h + 1) % Capacity];
    }

    bool empty() const { return front() == nullptr; }

    void pop() { head.store(head.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

    // After the queue ran empty: true, with the last asked frequency, if
    // events were lost since the last call.
    bool takeLost(std::uint16_t &hz)
    {
        if (!lost.exchange(false, std::memory_order_acquire))
            return false;
        hz = latestHz.load(std::memory_order_relaxed);
        return true;
    }

    void clear()
    {
        while (front())
            pop();
        std::uint16_t ignored;
        takeLost(ignored);
    }

private:
    std::array<TToneEvent, Capacity> slots{};
    alignas(64) std::atomic<std::size_t> head{0};
    alignas(64) std::atomic<std::size_t> tail{0};
    alignas(64) std::atomic<std::uint16_t> latestHz{0};
    std::atomic<bool> lost{false};
};
