#pragma once

#include "scores/game_record.h"

// The games two writers race with. Each writer has four numbers of keys of
// its own, and one game in five of each writer takes a place that it keeps:
// five per number of keys, each better than the last. A table that lost
// any of them shows it.
inline TGameRecord RaceGame(int writer, int i)
{
    const bool places = i % 5 == 0;
    const int keys = 3 + 4 * writer + (i / 5) % 4;
    return {2'000'000'000 + 10'000'000LL * writer + 30 * i, std::uint8_t(keys), 12, true, false, places ? 1 + i : 0};
}
