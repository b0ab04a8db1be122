#pragma once

#include "base/spsc_queue.h"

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
        if (FEvents.Push(e))
            return true;
        FLost.store(true, std::memory_order_release);
        return false;
    }

    const TToneEvent *Front() const { return FEvents.Front(); }
    // The event after Front(), if it is in already.
    const TToneEvent *Next() const { return FEvents.Next(); }
    bool Empty() const { return FEvents.Empty(); }
    void Pop() { FEvents.Pop(); }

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
    TSpscQueue<TToneEvent, Capacity> FEvents;
    alignas(64) std::atomic<std::uint16_t> FLatestHz{0};
    std::atomic<bool> FLost{false};
};
