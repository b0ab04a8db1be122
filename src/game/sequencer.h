#pragma once

#include "game/melody.h"
#include "settings/game_settings.h"
#include "text/string_table.h"

#include <cstdint>
#include <random>
#include <string>

class TSequencerHost;
class TToneOutput;

// Free play between games, a melody or tune playing, the player's turn; each
// shows its own prompt line (PromptText), also after a relabelling.
enum class TPhase : std::uint8_t {
    Idle = 0,
    Listening = 1,
    PlayerTurn = 2
};

// The prompt line that goes with a phase.
constexpr TText PromptText(TPhase phase)
{
    switch (phase) {
    case TPhase::Idle:
        return TText::PromptIdle;
    case TPhase::Listening:
        return TText::PromptListening;
    case TPhase::PlayerTurn:
        break;
    }
    return TText::PromptPlayerTurn;
}

// Whether a key from a source that can send faster than anyone plays may
// enter; see TSequencer::AdmitFloodKey.
enum class TAdmission : std::uint8_t {
    Taken,
    Refused,
    FloodBegins // refused, the first of a flood
};

// The game: plays melodies and tunes on the keys, takes the player's notes,
// judges them and keeps the score, paced by the host's one timer. Every
// transition happens in MnuGameStartClick, KeyClick, TimerTimer, the tunes
// or ResetGame. The settings are read where they take effect, so a change
// made while it lives counts from then on, as in the window.
class TSequencer {
public:
    TSequencer(TSequencerHost &host, const TGameSettings &settings, TToneOutput &tones);

    // Entry points.
    void MnuGameStartClick();
    void KeyClick(std::uint8_t key);
    // Asked before a key from a MIDI keyboard (or any program sending to
    // one) is pressed: refused while FloodLimit keys already wait, so that
    // a flood of notes cannot play on for minutes. The digits and the mouse
    // are never refused. A flood lasts from its first refused key until the
    // queue has been played or cleared empty.
    TAdmission AdmitFloodKey();
    static constexpr std::size_t FloodLimit = 16;
    void TimerTimer();
    void PlayOpeningTune();
    void PlayClosingTune();
    void ResetGame();
    void UpdateStatus();

    // Plays the melody of the last game that ended on a wrong note at that
    // game's speed, then the key pressed instead, marked as wrong. Keys and
    // Start meet it as they meet a tune. Possible from that game over until
    // the next game starts; otherwise it does nothing.
    void HearAgain();
    bool CanHearAgain() const { return FCanHearAgain; }
    bool HearingAgain() const { return FHearingAgain; }

    // The last stage of the window's first show: clear the state, seed the
    // generator, go idle and greet the player if tunes are on.
    void FirstShow(std::uint64_t seed);

    void SetCloseAfterTune(bool close) { FCloseAfterTune = close; }
    void ClearBestScore() { FBestScore = 0; }

    TPhase Phase() const { return FPhase; }
    bool InGame() const { return FInGame; }
    bool Busy() const { return FBusy; }
    std::uint8_t Tempo() const { return FTempo; }
    int Score() const { return FScore; }
    int BestScore() const { return FBestScore; }
    int Progress() const { return FProgress; }
    int Restarts() const { return FRestarts; }
    const TMelody &Melody() const { return FMelody; }
    const std::string &InputQueue() const { return FInputQueue; }

    // Length of one timer unit at the tempo in effect, in milliseconds.
    int UnitMs() const { return (26 - FTempo) * 10; }

private:
    void NextRound();
    void GrowMelody();
    void StartPlayback();
    void ArmTimer(std::uint16_t units);
    void TimerStep();
    void PlayerKey(std::uint8_t key);
    void SoundKey(std::uint8_t key, std::uint16_t units);
    void AutoPressKey(std::uint8_t key);
    void PlayNextQueued();
    void ClearQueue();
    void GameOver();
    void EndGame();
    void PlayTune(const char *tune);
    void SetInGame(bool inGame);
    void ShowPrompt(TPhase phase);
    void SetCanHearAgain(bool can);
    void Unmark();
    std::uint8_t RandomKey();

    TSequencerHost &FHost;
    const TGameSettings &FSettings;
    TToneOutput &FTones;
    std::mt19937 FRandom;

    TMelody FMelody;
    TPhase FPhase = TPhase::Idle;
    bool FInGame = false;
    bool FGameOpen = false;        // a game started and not yet reported ended
    TGameSettings FGameSettings{}; // the settings it started with
    bool FBusy = false;
    bool FAutoPress = false;
    bool FCloseAfterTune = false;
    std::uint8_t FCurKey = 0;
    std::uint16_t FCurDuration = 0;
    std::uint8_t FTempo = 0;
    int FProgress = 0;
    int FPlayIndex = 0;
    int FScore = 0;
    int FBestScore = 0;
    std::string FInputQueue;
    bool FFlooded = false;
    int FRestarts = 0; // of the open game

    // The last game that ended on a wrong note, to be heard again.
    bool FCanHearAgain = false;
    bool FHearingAgain = false; // the playback is that game heard again
    TMelody FLastMelody;
    std::uint8_t FLastSpeed = 0;
    std::uint8_t FLastWrongKey = 0;
    bool FMarked = false; // a key carries a mark
};
