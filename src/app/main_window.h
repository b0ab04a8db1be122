#pragma once

#include "app/panel.h"
#include "app/tick_schedule.h"
#include "game/sequencer.h"
#include "game/sequencer_host.h"
#include "scores/score_store.h"
#include "settings/game_settings.h"
#include "settings/settings_file.h" // IniFileName
#include "sound/tone_output.h"

#include <QMainWindow>
#include <QMargins>
#include <array>
#include <cstdint>
#include <optional>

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

// Tests point the window at a file of their own.
void SetSettingsFileOverride(const QString &path);

// The main window: toolbar, prompt line, keyboard, Start button, status bar
// and menu. It hosts the game's sequencer and turns the widgets' events into
// the handlers below.
class TMainWindow : public QMainWindow, private TSequencerHost {
    Q_OBJECT
public:
    // The game sounds through tones, or nowhere; not owned.
    explicit TMainWindow(TToneSink *tones = nullptr, QWidget *parent = nullptr);
    ~TMainWindow() override;

    // Where the settings file is, or would be created; needs only an
    // application object, no window.
    static QByteArray ComputeIniFileName();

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
    void ApplyLanguage(std::uint8_t language);
    void Relabel();
    void SyncToolButtons();
    void LayoutKeys();
    // The font the window's controls inherit (the menu keeps the desktop's).
    QFont WindowFont() const;

    void FormCreate();
    void UpdateMinimumSize();
    QMargins FrameMargins() const;
    static bool FrameKnown(const QMargins &frame);
    void FrameMayHaveChanged();
    QRect OuterBounds() const;
    void SetOuterBounds(const QRect &bounds);
    void ApplyPendingBounds();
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
    void SetPrompt(const QString &text) override;
    void SetStatusPanel(TStatusPanel panel, const QString &text) override;
    bool KeyVisible(std::uint8_t key) const override;
    void FocusKey(std::uint8_t key) override;
    void FocusStart() override;
    void ClickKey(std::uint8_t key) override;
    void DisableTimer() override;
    void EnableTimer(int intervalMs) override;
    void ShowMessage(const QString &text) override;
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
    // Outer bounds read from the file, applied again once the window manager
    // has framed the window and its frame is known.
    std::optional<QRect> FPendingBounds;
    // The frame they were last applied with while the window was exposed.
    std::optional<QMargins> FAppliedFrame;
    // The frame of the window when not maximised, for its normal bounds.
    QMargins FNormalFrame;
    // Where a platform that does not let a window place itself keeps the
    // position from the file.
    std::optional<QPoint> FFilePosition;
    bool FUnattended = false;
    int FExitStatus = 0;
};
