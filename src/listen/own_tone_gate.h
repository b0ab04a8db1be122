#pragma once

#include "base/spsc_queue.h"

#include <array>
#include <cstddef>
#include <cstdint>

// Keeps the game from hearing itself: while one of its own tones sounds, and
// for the tail the room and the capture path add, what the microphone hears
// is taken for the game's and becomes no press. Times are nanoseconds of the
// monotonic clock, as the tone output stamps its notes and the capture its
// blocks. Sounds() is called on one thread (the game's), Blocks() on one
// other (the note tracker's); neither allocates nor locks.
class TOwnToneGate {
public:
    // A tone leaves the speaker some milliseconds after it was played and the
    // capture hears a room's echo after that: 250 ms covers both.
    static constexpr std::int64_t DefaultTailNs = 250'000'000;

    explicit TOwnToneGate(std::int64_t tailNs = DefaultTailNs)
        : FTailNs(tailNs)
    {
    }

    // Game's thread: a tone sounds from BEGIN to END. False when a burst of
    // tones came faster than the tracker took them; the tone is then missed.
    bool Sounds(std::int64_t beginNs, std::int64_t endNs) { return FIncoming.Push({beginNs, endNs}); }
    // The same for a tone whose end is not known yet: it sounds from BEGIN
    // until Stops(END), or until the next tone starts (one tone sounds at a
    // time), so that a lost Stops() deafens no longer than that.
    bool Starts(std::int64_t beginNs) { return FIncoming.Push({beginNs, Sounding}); }
    bool Stops(std::int64_t endNs) { return FIncoming.Push({Sounding, endNs}); }

    // Tracker's thread: whether what was captured at NS may be the game's own.
    // Asked with times that do not go back.
    bool Blocks(std::int64_t ns);

private:
    struct TSpan {
        std::int64_t BeginNs = 0;
        std::int64_t EndNs = 0; // with the tail
    };
    void Take(TSpan span, std::int64_t nowNs);
    // A tone's end not known yet; as a begin, the end of the tone sounding.
    static constexpr std::int64_t Sounding = INT64_MAX;
    void EndSounding(std::int64_t endNs);

    std::int64_t FTailNs;
    TSpscQueue<TSpan, 64> FIncoming;
    // The tones not yet over; a melody scheduled ahead has several.
    std::array<TSpan, 16> FSpans{};
    std::size_t FCount = 0;
};
