#pragma once

#include "app/tick_schedule.h"
#include "game/sequencer.h"
#include "game/sequencer_host.h"
#include "listen/own_tone_gate.h"
#include "app/own_tone_sink.h"
#include "sound/tone_output.h"

#include <QWidget>
#include <array>
#include <cstdint>

class QPushButton;
class QShortcut;
class QTimer;
class TKeyRepeat;
class TKeyboard;
class TMicKeys;
class TMidiKeys;
class TPanel;
class TScoreStore;
class TStatusBar;
enum class TKeyMark : std::uint8_t;

// Where the game is played: the prompt line, the keyboard with its digit
// and MIDI keys, the Start button, the status bar and the timer that paces
// every note. It hosts the game's sequencer on these widgets.
class TGameView : public QWidget, private TSequencerHost {
    Q_OBJECT
public:
    // The game sounds through tones, or nowhere (not owned); each finished
    // game is recorded in scores.
    TGameView(TToneSink *tones, TScoreStore &scores, QWidget *parent);
    ~TGameView() override;

    TSequencer &Game() { return FGame; }
    TMidiKeys &Midi() const { return *FMidi; }
    TMicKeys &Mic() const { return *FMic; }
    QPushButton *StartButton() const { return BtnStart; }

    // The keyboard stage of the first show: the keys are laid out from now
    // on, the focus is on Start, and the game begins with its opening tune.
    void FirstShow(bool midiInput);
    // Lays the keyboard out for the settings as they are now.
    void LayoutKeys();
    // The captions that are the view's: Start, the status labels, the prompt.
    void Relabel();
    void ClearPrompt();
    // Whether a player is at the window: the sound output stays ready for
    // them longer.
    void SetAttended(bool attended) { FTones.SetAttended(attended); }

    // The timer's tick.
    void TimerTimer();

signals:
    // Whether the last game can be heard again (TSequencer::HearAgain).
    void HearAgainEnabled(bool enabled);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateAccelerators();
    void SetStartAccelerator(const QString &caption);
    void StretchStartButton();
    void Mark(std::uint8_t key, TKeyMark mark);
    // A key played on a MIDI keyboard or sung (NOTES say which, for stderr).
    void OutsideKeyPlayed(std::uint8_t key, const char *notes);
    // The status bar says while the microphone is heard.
    void ShowListening();

    // TSequencerHost
    void SetPrompt(TText text) override;
    void SetStatusCount(TStatusPanel panel, int count) override;
    bool KeyVisible(std::uint8_t key) const override;
    void FocusKey(std::uint8_t key) override;
    void FocusStart() override;
    void ClickKey(std::uint8_t key) override;
    void DisableTimer() override;
    void EnableTimer(int intervalMs) override;
    void ShowMessage(TText text) override;
    void CloseWindow() override;
    void GameEnded(const TGameEnd &game) override;
    void MarkDueKey(std::uint8_t key) override;
    void MarkWrongKey(std::uint8_t key) override;
    void ClearMarks() override;
    void SetHearAgainEnabled(bool enabled) override;

    // Before the components: the MIDI keys are made with them and stamp the
    // output; the tones reach the sink given through the microphone's gate.
    TOwnToneGate FOwnToneGate;
    TOwnToneSink FOwnTones;
    TToneOutput FTones;
    TScoreStore &FScores;

    // Components, named as in the form's design; each carries its name as
    // its object name.
    TPanel *const PnlPrompt;
    TKeyboard *const PnlKeys; // Key01 ... Key10 and the black keys
    TMidiKeys *const FMidi;
    TMicKeys *const FMic; // gone before the gate: its capture asks it
    TPanel *const PnlStart;
    QPushButton *const BtnStart;
    TStatusBar *const StatusBar;
    QTimer *const Timer;

    TSequencer FGame{*this, Settings, FTones};
    TTickSchedule FTickSchedule;
    TKeyRepeat *FKeyRepeat = nullptr;
    std::array<QShortcut *, 2> FStartShortcuts{};
};
