#include "game/sequencer.h"

#include "game/note_frequency.h"
#include "game/sequencer_host.h"
#include "sound/tone_output.h"

namespace {
constexpr std::uint16_t LeadInUnits = 2;
constexpr std::uint16_t GameNoteUnits = 3;
constexpr std::uint8_t TuneTempo = 12;
} // namespace

TSequencer::TSequencer(TSequencerHost &host, const TGameSettings &settings, TToneOutput &tones)
    : FHost(host)
    , FSettings(settings)
    , FTones(tones)
    , FTempo(settings.Speed)
{
}

void TSequencer::FirstShow(std::uint64_t seed)
{
    ClearQueue();
    FBusy = false;
    FCloseAfterTune = false;
    FBestScore = 0;
    FLastMelody.Clear();
    FCanHearAgain = false;
    FHost.SetHearAgainEnabled(false);
    FRandom.seed(static_cast<std::mt19937::result_type>(seed ^ (seed >> 32)));
    ResetGame();
    if (FSettings.PlayTunes)
        PlayOpeningTune();
}

void TSequencer::MnuGameStartClick()
{
    // The score and the queue stay, and a sounding note sounds on through the
    // lead-in. A Start that keeps points is counted: the score goes on, but
    // the melodies begin again from one note.
    if (!FGameOpen) {
        FGameOpen = true;
        FGameSettings = FSettings;
        FRestarts = 0;
    } else if (FScore > 0) {
        ++FRestarts;
    }
    FHearingAgain = false;
    Unmark();
    SetCanHearAgain(false);
    SetInGame(true);
    FMelody.Clear();
    NextRound();
}

void TSequencer::KeyClick(std::uint8_t key)
{
    if (FAutoPress) {
        FAutoPress = false;
        SoundKey(key, FCurDuration);
    } else {
        PlayerKey(key);
    }
}

TAdmission TSequencer::AdmitFloodKey()
{
    if (FInputQueue.size() < FloodLimit)
        return TAdmission::Taken;
    if (FFlooded)
        return TAdmission::Refused;
    FFlooded = true;
    return TAdmission::FloodBegins;
}

void TSequencer::TimerTimer()
{
    FHost.DisableTimer();
    if (FBusy) {
        FTones.StopTone();
        FHost.FocusStart();
        if (FPhase != TPhase::Listening)
            FBusy = false;
    }
    TimerStep();
}

void TSequencer::TimerStep()
{
    switch (FPhase) {
    case TPhase::Idle:
        PlayNextQueued();
        break;

    case TPhase::Listening:
        if (FPlayIndex < FMelody.NoteCount()) {
            ++FPlayIndex;
            FCurDuration = FMelody.DurationAt(FPlayIndex);
            if (FHearingAgain && FPlayIndex == FMelody.NoteCount()) {
                // The last note heard again is the wrong one.
                FHost.MarkWrongKey(FLastWrongKey);
                FMarked = true;
            }
            AutoPressKey(FMelody.NoteAt(FPlayIndex));
            break;
        }
        // The playback is over; the tempo returns to the setting only here.
        FBusy = false;
        FTempo = FSettings.Speed;
        FPlayIndex = 0;
        FHearingAgain = false;
        Unmark();
        if (FInGame) {
            FProgress = 0;
            UpdateStatus();
            ShowPrompt(TPhase::PlayerTurn);
            FPhase = TPhase::PlayerTurn;
        } else if (FCloseAfterTune) {
            FHost.CloseWindow();
        } else {
            FPhase = TPhase::Idle;
        }
        break;

    case TPhase::PlayerTurn:
        ++FProgress;
        if (FMelody.NoteAt(FProgress) != FCurKey) {
            ClearQueue();
            GameOver();
        } else if (FProgress == FMelody.NoteCount()) {
            ClearQueue();
            ++FScore;
            UpdateStatus();
            NextRound();
        } else {
            UpdateStatus();
            PlayNextQueued();
        }
        break;
    }
}

void TSequencer::PlayerKey(std::uint8_t key)
{
    if (FBusy) {
        if (FPhase != TPhase::Listening)
            FInputQueue += KeyToChar(key);
        return;
    }
    FCurKey = key;
    FCurDuration = GameNoteUnits;
    SoundKey(key, GameNoteUnits);
}

void TSequencer::SoundKey(std::uint8_t key, std::uint16_t units)
{
    if (FHost.KeyVisible(key))
        FHost.FocusKey(key);
    FBusy = true;
    FTones.StartTone(key >= 1 && key < NoteFrequency.size() ? NoteFrequency[key] : 0);
    ArmTimer(units);
}

void TSequencer::AutoPressKey(std::uint8_t key)
{
    FAutoPress = true;
    FHost.ClickKey(key);
}

void TSequencer::PlayNextQueued()
{
    if (FInputQueue.empty())
        return;
    FCurKey = CharToKey(FInputQueue.front());
    FInputQueue.erase(0, 1);
    if (FInputQueue.empty())
        FFlooded = false;
    FCurDuration = GameNoteUnits;
    AutoPressKey(FCurKey);
}

void TSequencer::ClearQueue()
{
    FInputQueue.clear();
    FFlooded = false;
}

void TSequencer::ArmTimer(std::uint16_t units)
{
    FHost.DisableTimer();
    FHost.EnableTimer(UnitMs() * units);
}

void TSequencer::StartPlayback()
{
    if (FMelody.NoteCount() == 0)
        return;
    FPlayIndex = 0;
    FBusy = true;
    FPhase = TPhase::Listening;
    ArmTimer(LeadInUnits);
}

void TSequencer::NextRound()
{
    GrowMelody();
    ShowPrompt(TPhase::Listening);
    UpdateStatus();
    StartPlayback();
}

void TSequencer::GrowMelody()
{
    if (FSettings.FixedStart) {
        FMelody.AppendNote(RandomKey(), GameNoteUnits);
        return;
    }
    const int length = FMelody.NoteCount() + 1;
    FMelody.Clear();
    for (int i = 0; i < length; ++i)
        FMelody.AppendNote(RandomKey(), GameNoteUnits);
}

std::uint8_t TSequencer::RandomKey()
{
    // uniform_int_distribution rejects rather than folds, so no key is favoured.
    std::uniform_int_distribution<int> keys(1, FSettings.KeyCount);
    return static_cast<std::uint8_t>(keys(FRandom));
}

void TSequencer::GameOver()
{
    if (FScore > FBestScore)
        FBestScore = FScore;
    UpdateStatus();
    // The game is over now, not when the player dismisses the box: it is
    // recorded, so that it is kept even if the program is ended while the
    // box waits, and a box left open must not keep the sound output ready.
    EndGame();
    SetInGame(false);
    // The game can be heard again, up to the wrong key, until the next one starts.
    FLastMelody = FMelody;
    FLastSpeed = FGameSettings.Speed;
    FLastWrongKey = FCurKey;
    SetCanHearAgain(true);
    // The key that was due is shown while the box is open.
    FHost.MarkDueKey(FMelody.NoteAt(FProgress));
    FMarked = true;
    FHost.ShowMessage(TText::GameOver);
    Unmark();
    ResetGame();
}

void TSequencer::HearAgain()
{
    if (!FCanHearAgain)
        return;
    // As a tune: no game, the prompt and the status bar stay as they are.
    Unmark();
    SetInGame(false);
    FTempo = FLastSpeed;
    FMelody = FLastMelody;
    FMelody.AppendNote(FLastWrongKey, GameNoteUnits);
    FHearingAgain = true;
    StartPlayback();
}

void TSequencer::SetCanHearAgain(bool can)
{
    if (FCanHearAgain == can)
        return;
    FCanHearAgain = can;
    FHost.SetHearAgainEnabled(can);
}

void TSequencer::Unmark()
{
    if (!FMarked)
        return;
    FMarked = false;
    FHost.ClearMarks();
}

void TSequencer::EndGame()
{
    if (!FGameOpen)
        return;
    FGameOpen = false;
    FHost.GameEnded(TGameEnd{FGameSettings, FScore, FRestarts});
}

void TSequencer::PlayOpeningTune()
{
    PlayTune(OpeningTune);
}

void TSequencer::PlayClosingTune()
{
    PlayTune(ClosingTune);
}

void TSequencer::PlayTune(const char *tune)
{
    // Prompt and status bar stay as they are.
    EndGame();
    FHearingAgain = false;
    Unmark();
    SetInGame(false);
    FTempo = TuneTempo;
    FMelody.Assign(tune);
    StartPlayback();
}

void TSequencer::ResetGame()
{
    // The timer keeps running: a pending tick finds nothing to do.
    EndGame();
    FHearingAgain = false;
    Unmark();
    FTones.StopTone();
    FBusy = false;
    FMelody.Clear();
    ClearQueue();
    FPlayIndex = 0;
    FScore = 0;
    FTempo = FSettings.Speed;
    SetInGame(false);
    UpdateStatus();
    ShowPrompt(TPhase::Idle);
    FPhase = TPhase::Idle;
}

void TSequencer::SetInGame(bool inGame)
{
    // The player's turn has no time limit: its first note must not wait for
    // the sound output to get going again after a long think.
    FInGame = inGame;
    FTones.ExpectNotes(inGame);
}

void TSequencer::ShowPrompt(TPhase phase)
{
    FHost.SetPrompt(PromptText(phase));
}

void TSequencer::UpdateStatus()
{
    FHost.SetStatusCount(TStatusPanel::Notes, FMelody.NoteCount());
    FHost.SetStatusCount(TStatusPanel::Score, FScore);
    FHost.SetStatusCount(TStatusPanel::BestScore, FBestScore);
}
