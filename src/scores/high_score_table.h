#pragma once

#include "scores/game_record.h"

#include <array>
#include <vector>

// The five best games for each number of keys. A game enters with a score of
// at least 1 when it beats the fifth; among equal scores the older entry
// stays first, so an equal score never pushes an earlier one down.
class THighScoreTable {
public:
    static constexpr int PlacesPerKeyCount = 5;

    // Whether a game may take a place: it scored, and was played from one
    // Start to its end. After a restart its score adds up runs that each
    // began again at one note, which measures neither the longest melody
    // repeated nor one game; the history keeps it as it was. A game whose
    // restarts are not known (from before they were kept) counts as it
    // always did.
    static bool MayEnter(const TGameRecord &game) { return game.Score >= 1 && game.Restarts.value_or(0) == 0; }

    // True when the game took a place.
    bool Add(const TGameRecord &game);
    // Best first; empty for a key count outside 3 ... 10.
    const std::vector<TGameRecord> &Best(int keyCount) const;
    bool IsEmpty() const;
    void Clear();

    friend bool operator==(const THighScoreTable &, const THighScoreTable &) = default;

private:
    std::array<std::vector<TGameRecord>, 8> FBest;
};
