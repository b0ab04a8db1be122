#pragma once

#include "app/panel.h"
#include "app/tick_schedule.h"
#include "app/window_frame.h"
#include "game/sequencer.h"
#include "game/sequencer_host.h"
#include "scores/score_store.h"
#include "settings/game_settings.h"
#include "sound/tone_output.h"

#include <QByteArray>
#include <QMainWindow>
#include <array>
#include <cstdint>

class QAction;
class QActionGroup;
class QMenu;
class QPushButton;
class QShortcut;
class QTimer;
class QToolButton;
class TAboutBox;
class TFontDialog;
class THighScoresDialog;
class TKeyRepeat;
class TKeyboard;
class TMidiKeys;
class TSettingDialog;
struct TStoredSettings;
class TStatusBar;

// The main window: toolbar, prompt line, keyboard, Start button, status bar
// and menu. It hosts the game's sequencer and turns the widgets' events into
// the handlers below.
class TMainWindow : public QMainWindow, private TSequencerHost {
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
    int ExitStatus() const { return FExitStatus; }

    TSequencer &Game() { return FGame; }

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

    // Before the components: the MIDI keys are made with them and stamp it.
    TToneOutput FTones; // the game's notes and the MIDI keys' stamps

    // Components, named as in the form's design; each carries its name as
    // its object name. Made once with the window, in this order.
    QWidget *const FClient; // everything but the menu bar
    TPanel *const ToolBar;
    QToolButton *const BtnExit;
    QToolButton *const BtnHints;
    QToolButton *const BtnFont;
    QToolButton *const BtnSetting;
    QToolButton *const BtnLangUS;
    QToolButton *const BtnLangNL;
    QToolButton *const BtnHelp;
    TPanel *const PnlPrompt;
    TKeyboard *const PnlKeys; // Key01 ... Key10 and the black keys
    TMidiKeys *const FMidi;
    TPanel *const PnlStart;
    QPushButton *const BtnStart;
    TStatusBar *const StatusBar;

    // One action per command: a tool button shows its command's action.
    QMenu *const MnuGame;
    QAction *const MnuGameStart;
    QAction *const MnuGameHighScores;
    QAction *const MnuGameExit;
    QMenu *const MnuOptions;
    QAction *const MnuOptToolBar;
    QAction *const MnuOptHints;
    QAction *const MnuOptFont;
    QAction *const MnuOptSetting;
    QMenu *const MnuOptMidi;
    QAction *const MnuOptMidiInput;
    QMenu *const MnuOptLanguage;
    QAction *const MnuOptLangUS;
    QAction *const MnuOptLangNL;
    QMenu *const MnuHelp;
    QAction *const MnuHelpRules;
    QAction *const MnuHelpAbout;
    QActionGroup *const FLanguages; // English and Dutch, one checked

    TFontDialog *const FontDialog;
    QTimer *const Timer;

    // Handlers.
    void MnuGameStartClick();
    void MnuGameHighScoresClick();
    void MnuGameExitClick();
    void MnuOptionsClick();
    void MnuOptToolBarClick();
    void MnuOptHintsClick();
    void MnuOptFontClick();
    void FontDialogApply();
    void MnuOptSettingClick();
    void MnuOptMidiClick();
    void MnuOptMidiInputClick();
    void MnuOptLanguageClick();
    void MnuOptLangUSClick();
    void MnuOptLangNLClick();
    void MnuHelpRulesClick();
    void MnuHelpAboutClick();
    void TimerTimer();
    void FormCloseQuery(bool &canClose);

    void ApplyFont();
    void LoadSettings();
    bool SaveSettings();
    void ApplyLanguage(TLanguage language);
    void Relabel();
    void SyncToolButtons();
    void LayoutKeys();

    void FormCreate();
    TStoredSettings StoredSettings() const;
    void FormShow();
    static QWidget *CreateClient(QWidget *window);
    void SetUpToolBar();
    void SetUpMenu();
    QMenu *AddMenu(QMenu *parent, const char *name);
    QAction *AddCommand(QMenu *menu, const char *name, void (TMainWindow::*handler)(), const QKeySequence &shortcut = {});
    void CreateAccelerators();
    void SetStartAccelerator(const QString &caption);
    void StretchStartButton();
    // The theme's icon where there is a theme for actions, else the bundled
    // picture, shown at pictureSize.
    QToolButton *AddToolButton(const char *name, int left, int width, const char *themeIcon, const char *picture,
                               QSize pictureSize = QSize(16, 16));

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
    void GameEnded(const TGameSettings &settings, int score) override;
    void LocateScores();

    void TimerFired();

    TSequencer FGame{*this, Settings, FTones};
    TTickSchedule FTickSchedule;
    std::array<QShortcut *, 2> FStartShortcuts{};
    TKeyRepeat *FKeyRepeat = nullptr;
    TAboutBox *FAboutBox = nullptr;
    TSettingDialog *FSettingDialog = nullptr;
    // The score files, found at first show; the dialog is made when first asked for.
    TScoreStore FScores;
    THighScoresDialog *FHighScoresDialog = nullptr;
    QList<QAction *> FMidiLines; // the submenu's lines below the switch
    bool FMidiWanted = true;     // as kept in the settings file; in force from the first show
    bool FShowHint = true;
    bool FShown = false;
    // Whether a player can play on the window now: in view, and no modal
    // dialog (the Game over box included) takes the keys.
    bool FInView = false;
    bool FBlocked = false;
    void TellAttended();
    const QByteArray FSettingsPath; // read at the first show, written on every close
    TWindowFrame FFrame{*this, MinimumOuterSize};
    bool FUnattended = false;
    int FExitStatus = 0;
};
