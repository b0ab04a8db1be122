#pragma once

#include "app/panel.h"
#include "app/tick_schedule.h"
#include "game/sequencer.h"
#include "game/sequencer_host.h"
#include "settings/game_settings.h"
#include "settings/settings_file.h" // IniFileName
#include "sound/sndlib.h"

#include <QMainWindow>
#include <QMargins>
#include <array>
#include <cstdint>
#include <optional>

class QAction;
class QButtonGroup;
class QMenu;
class QPushButton;
class QShortcut;
class QTimer;
class QToolButton;
class TAboutBox;
class TFontDialog;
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

    // Components, named as in the form's design.
    TPanel *ToolBar = nullptr;
    QToolButton *BtnExit = nullptr;
    QToolButton *BtnHints = nullptr;
    QToolButton *BtnFont = nullptr;
    QToolButton *BtnSetting = nullptr;
    QToolButton *BtnLangUS = nullptr;
    QToolButton *BtnLangNL = nullptr;
    QToolButton *BtnHelp = nullptr;
    TPanel *PnlPrompt = nullptr;
    TKeyboard *PnlKeys = nullptr; // Key01 ... Key10 and the black keys
    TPanel *PnlStart = nullptr;
    QPushButton *BtnStart = nullptr;
    TStatusBar *StatusBar = nullptr;
    TFontDialog *FontDialog = nullptr;
    QTimer *Timer = nullptr;

    QMenu *MnuGame = nullptr;
    QAction *MnuGameStart = nullptr;
    QAction *MnuGameExit = nullptr;
    QMenu *MnuOptions = nullptr;
    QAction *MnuOptToolBar = nullptr;
    QAction *MnuOptHints = nullptr;
    QAction *MnuOptFont = nullptr;
    QAction *MnuOptSetting = nullptr;
    QMenu *MnuOptMidi = nullptr;
    QAction *MnuOptMidiInput = nullptr;
    QMenu *MnuOptLanguage = nullptr;
    QAction *MnuOptLangUS = nullptr;
    QAction *MnuOptLangNL = nullptr;
    QMenu *MnuHelp = nullptr;
    QAction *MnuHelpRules = nullptr;
    QAction *MnuHelpAbout = nullptr;

    // Handlers.
    void MnuGameStartClick();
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

    // A close asked for by a signal or the session: nothing waits on a
    // person, open dialogs are dismissed, and a failed save ends the program
    // with ExitStatus 1 instead of asking.
    void CloseUnattended();
    int ExitStatus() const { return FExitStatus; }

    void ApplyFont();
    void LoadSettings();
    bool SaveSettings();
    void ApplyLanguage(std::uint8_t language);
    void SyncToolButtons();
    void LayoutKeys();

    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool show) { FShowHint = show; }
    // The font the window's controls inherit (the menu keeps the desktop's).
    QFont WindowFont() const;

    TSequencer &Game() { return FGame; }
    // The window's dialogs, made with it and shown from its commands.
    TAboutBox *AboutBox() const { return FAboutBox; }
    TSettingDialog *SettingDialog() const { return FSettingDialog; }
    TMidiKeys *MidiKeys() const { return FMidi; }

protected:
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static constexpr QSize MinimumOuterSize{270, 210};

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
    void CreateToolBar(QWidget *client);
    void CreateMenu();
    void CreateAccelerators();
    void SetStartAccelerator(const QString &caption);
    void StretchStartButton();
    QToolButton *AddToolButton(const char *name, int left, int width, const char *themeIcon,
                               const char *fallback, const QString &hint);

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

    void TimerFired();

    TToneOutput FTones; // the game's notes and the MIDI keys' stamps
    TSequencer FGame{*this, Settings, FTones};
    TTickSchedule FTickSchedule;
    QWidget *FClient = nullptr;
    QButtonGroup *FLanguageButtons = nullptr;
    std::array<QShortcut *, 2> FStartShortcuts{};
    TAboutBox *FAboutBox = nullptr;
    TSettingDialog *FSettingDialog = nullptr;
    TMidiKeys *FMidi = nullptr;
    QList<QAction *> FMidiLines; // the submenu's lines below the switch
    bool FMidiWanted = true;     // as kept in the settings file; in force from the first show
    bool FShowHint = true;
    bool FShown = false;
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
