/*
 * Keeps a sorted list of games for each key count, at index KeyCount - MinKeyCount. Add puts a new
 * game in its place and cuts the list to length, so Best can hand it out as it is.
 */
#include "scores/high_score_table.h"

#include "settings/game_settings.h"

#include <algorithm>

bool THighScoreTable::Add(const TGameRecord &game)
{
    if (!MayEnter(game) || game.KeyCount < MinKeyCount || game.KeyCount > MaxKeyCount)
        return false;
    std::vector<TGameRecord> &best = FBest[game.KeyCount - MinKeyCount];
    // After every entry that scored as much: ties keep the older one first.
    const auto place = std::find_if(best.begin(), best.end(),
                                    [&](const TGameRecord &entry) { return entry.Score < game.Score; });
    // With 9, 7, 7, 5, 2 a new 7 goes to index 3 and the 2 falls off below; a new 2 finds no lower
    // entry, gets index 5 and is refused.
    if (place - best.begin() >= PlacesPerKeyCount)
        return false;
    best.insert(place, game);
    if (best.size() > std::size_t(PlacesPerKeyCount))
        best.resize(PlacesPerKeyCount);
    return true;
}

const std::vector<TGameRecord> &THighScoreTable::Best(int keyCount) const
{
    static const std::vector<TGameRecord> none;
    if (keyCount < MinKeyCount || keyCount > MaxKeyCount)
        return none;
    return FBest[keyCount - MinKeyCount];
}

bool THighScoreTable::IsEmpty() const
{
    return std::all_of(FBest.begin(), FBest.end(), [](const auto &best) { return best.empty(); });
}

void THighScoreTable::Clear()
{
    for (auto &best : FBest)
        best.clear();
}
