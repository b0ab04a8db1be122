#pragma once

#include <array>
#include <atomic>
#include <cstddef>

// A ring of Capacity items between one producer thread and one consumer
// thread. Never allocates, never blocks: when full, Push() refuses the
// newest item; when empty, the consumer finds nothing.
template <class T, std::size_t Capacity>
class TSpscQueue {
public:
    static_assert(Capacity > 0);

    // Producer.
    bool Push(const T &item)
    {
        const std::size_t t = FTail.load(std::memory_order_relaxed);
        if (t - FHead.load(std::memory_order_acquire) == Capacity)
            return false;
        FSlots[t % Capacity] = item;
        FTail.store(t + 1, std::memory_order_release);
        return true;
    }

    // Consumer: the oldest item, or null; it stays until Pop().
    const T *Front() const { return Peek(0); }
    // Consumer: the item after Front(), if it is in already.
    const T *Next() const { return Peek(1); }
    bool Empty() const { return Front() == nullptr; }
    // Consumer: drops Front(); only when there is one.
    void Pop() { FHead.store(FHead.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

    // Consumer: takes the oldest item; false when there is none.
    bool Pop(T &item)
    {
        const T *front = Front();
        if (!front)
            return false;
        item = *front;
        Pop();
        return true;
    }

private:
    const T *Peek(std::size_t ahead) const
    {
        const std::size_t h = FHead.load(std::memory_order_relaxed);
        if (FTail.load(std::memory_order_acquire) - h <= ahead)
            return nullptr;
        return &FSlots[(h + ahead) % Capacity];
    }

    std::array<T, Capacity> FSlots{};
    alignas(64) std::atomic<std::size_t> FHead{0};
    alignas(64) std::atomic<std::size_t> FTail{0};
};
