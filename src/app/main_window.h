#pragma once

#include "app/window_frame.h"
#include "app/window_state.h"
#include "game/sequencer.h"
#include "scores/score_store.h"

#include <QByteArray>
#include <QMainWindow>
#include <cstdint>
#include <vector>

class QAction;
class TAboutBox;
class TCommandBar;
class TFontDialog;
class TGameView;
class THighScoresDialog;
class TSettingDialog;
class TSoundDialog;
class TToneSink;
struct TCommandRow;
struct TMenuRow;

// The main window composes its parts: the commands (menus, actions and the
// toolbar), the game view (prompt, keyboard, Start, status bar and timer)
// and the state kept in the settings file. It keeps the handlers of the
// commands, Qt's events and the close.
class TMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The settings file (the system's bytes) is read at the first show and
    // written on every close. The game sounds through tones, or nowhere; not owned.
    explicit TMainWindow(const QByteArray &settingsPath, TToneSink *tones = nullptr, QWidget *parent = nullptr);
    ~TMainWindow() override;

    // A close asked for by a signal or the session: nothing waits on a
    // person, open dialogs are dismissed, and a failed save ends the program
    // with ExitStatus 1 instead of asking.
    void CloseUnattended();
    int ExitStatus() const { return FState.ExitStatus(); }

    TSequencer &Game();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The few inner steps tests drive directly (tests/support/window_parts.h).
    friend struct TWindowParts;

    static constexpr QSize MinimumOuterSize{270, 210};

    // The command table: every menu, command and tool button with its handler.
    std::vector<TMenuRow> MenuRows();
    std::vector<TCommandRow> CommandRows();

    // Handlers.
    void MnuGameStartClick();
    void MnuGameHearAgainClick();
    void MnuGameHighScoresClick();
    void MnuGameExitClick();
    void MnuOptionsClick();
    void MnuOptToolBarClick();
    void MnuOptHintsClick();
    void MnuOptFontClick();
    void FontDialogApply();
    void MnuOptSettingClick();
    void MnuOptSoundClick();
    void MnuOptMidiClick();
    void MnuOptMidiInputClick();
    void MnuOptMicrophoneClick();
    void MnuOptLanguageClick();
    void MnuOptLangUSClick();
    void MnuOptLangNLClick();
    void MnuHelpRulesClick();
    void MnuHelpAboutClick();
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool &canClose);

    void ApplyFont();
    void ApplyLanguage(TLanguage language);
    void Relabel();
    void SyncToolButtons();
    void LayoutKeys();
    void TellAttended();
    // The microphone's item: greyed while it cannot be had, and why it is
    // not heard in a greyed line below it.
    void ShowMicrophone();
    void CreateMicrophoneReason();

    // Made once with the window, in this order.
    TScoreStore FScores;    // the score files, found at first show
    QWidget *const FClient; // everything but the menu bar
    TFontDialog *const FontDialog;
    TWindowFrame FFrame{*this, MinimumOuterSize};
    TWindowState FState;
    TCommandBar *const FCommands;
    TGameView *const FView;
    TAboutBox *FAboutBox = nullptr;
    TSettingDialog *FSettingDialog = nullptr;
    THighScoresDialog *FHighScoresDialog = nullptr; // made when first asked for
    TToneSink *const FTones;                        // not owned; may be null
    TSoundDialog *FSoundDialog = nullptr;           // made when first asked for
    bool FShown = false;
    // Whether a player can play on the window now: in view, and no modal
    // dialog (the Game over box included) takes the keys.
    bool FInView = false;
    bool FBlocked = false;
    QAction *FMicReason = nullptr; // below the microphone's item
};
