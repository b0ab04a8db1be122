#pragma once

#include <chrono>

// The window's timer fires a little late now and then. A wait armed from a
// tick counts from the time the tick was due, so the lateness of one tick
// does not push every later note back; a stall longer than MaxCatchUp is not
// caught up by squeezing the notes after it.
class TTickSchedule {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds MaxCatchUp{20};

    // A wait of `ms` from now, or from the due time of the tick being handled.
    // Returns the interval to give the timer.
    int Arm(Clock::time_point now, int ms)
    {
        Clock::time_point from = now;
        if (FInTick && FTickDue <= now && now - FTickDue <= MaxCatchUp)
            from = FTickDue;
        FDue = from + std::chrono::milliseconds(ms);
        const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(FDue - now);
        return wait.count() <= 0 ? 0 : int((wait.count() + 500) / 1000);
    }

    // Brackets the handling of a tick the timer delivered.
    void BeginTick()
    {
        FInTick = true;
        FTickDue = FDue;
    }
    void EndTick() { FInTick = false; }

private:
    Clock::time_point FDue{};
    Clock::time_point FTickDue{};
    bool FInTick = false;
};
