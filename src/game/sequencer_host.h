#pragma once

#include "game/status_panel.h"
#include "settings/game_settings.h"
#include "text/string_table.h"

#include <cstdint>

// What a game left when it ended.
struct TGameEnd {
    TGameSettings Settings{}; // those it started with
    int Score = 0;
    // Starts during the game that kept its points: each began the melody
    // again from one note, and the score carried on.
    int Restarts = 0;
};

// What the sequencer needs of the window it plays on. The window implements
// it with real widgets and its one timer; nothing here waits on the clock, so
// a test can step the sequencer tick by tick. The game names its texts by
// their rows and its numbers as numbers: the window words them in its language.
class TSequencerHost {
public:
    virtual ~TSequencerHost() = default;

    virtual void SetPrompt(TText text) = 0;
    // The game sets the three numbers: notes, score and best score.
    virtual void SetStatusCount(TStatusPanel panel, int count) = 0;

    virtual bool KeyVisible(std::uint8_t key) const = 0;
    virtual void FocusKey(std::uint8_t key) = 0;
    virtual void FocusStart() = 0;
    // Clicks the key's button programmatically; the click reaches
    // TSequencer::KeyClick before this returns, hidden or not.
    virtual void ClickKey(std::uint8_t key) = 0;

    virtual void DisableTimer() = 0;
    virtual void EnableTimer(int intervalMs) = 0;

    // A plain modal message; returns when the player has dismissed it.
    virtual void ShowMessage(TText text) = 0;
    // Asks the window to close; the close request may refuse.
    virtual void CloseWindow() = 0;

    // A game has ended, by a wrong note or abandoned by a reset or a tune.
    // Once per game; a host that keeps no record of games need not listen.
    virtual void GameEnded(const TGameEnd &game) { (void)game; }

    // Marks on keys besides the highlight, shown by more than a colour and
    // given to a screen reader in the key's description: the key that was
    // due when a wrong note ended the game, and the wrong key itself when
    // the game is heard again. ClearMarks takes off every mark. A hidden
    // key need not show one.
    virtual void MarkDueKey(std::uint8_t key) { (void)key; }
    virtual void MarkWrongKey(std::uint8_t key) { (void)key; }
    virtual void ClearMarks() {}

    // Whether the last game may be heard again (TSequencer::HearAgain); told
    // at the first show and whenever it changes.
    virtual void SetHearAgainEnabled(bool enabled) { (void)enabled; }
};
