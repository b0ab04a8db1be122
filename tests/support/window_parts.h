/*
 * Gives tests typed access to the parts of a running main window. Most accessors go through
 * Find(), which looks a child up by object name and type and ends the process when there is none,
 * so callers use the result without a null check. The lookup is repeated at each call and nothing
 * is cached. The remaining methods call the window's own steps, read its state, or trigger its
 * actions and menu signals as a user would.
 */
#pragma once

#include "app/font_dialog.h"
#include "app/keyboard.h"
#include "app/main_window.h"
#include "app/midi_keys.h"
#include "app/panel.h"
#include "app/status_bar.h"
#include "setting_dialog/setting_dialog.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The main window's inside as a test reaches it: its components found by
// their object names, and the three inner steps a test drives directly.
struct TWindowParts {
    // Leaves Window null, for a holder such as TWindowFixture that has its parts before its
    // window; no accessor may be called until a real one is assigned.
    TWindowParts() = default;
    explicit TWindowParts(TMainWindow &window)
        : Window(&window)
    {
    }

    // The name is matched at run time, so renaming an object in the window still compiles and
    // shows up only here. The type must fit too: a QAction asked for as a QToolButton counts as
    // missing.
    template <class T>
    T *Find(const char *name) const
    {
        T *part = Window->findChild<T *>(QString::fromLatin1(name));
        if (!part) {
            std::fprintf(stderr, "the main window has no %s\n", name);
            std::abort();
        }
        return part;
    }

    // Not owned; the window must outlive this object's use.
    TMainWindow *Window = nullptr;

    // Components and commands, as named in the form's design.
    TPanel *ToolBar() const { return Find<TPanel>("ToolBar"); }
    QToolButton *BtnExit() const { return Find<QToolButton>("BtnExit"); }
    QToolButton *BtnHints() const { return Find<QToolButton>("BtnHints"); }
    QToolButton *BtnFont() const { return Find<QToolButton>("BtnFont"); }
    QToolButton *BtnSetting() const { return Find<QToolButton>("BtnSetting"); }
    QToolButton *BtnLangUS() const { return Find<QToolButton>("BtnLangUS"); }
    QToolButton *BtnLangNL() const { return Find<QToolButton>("BtnLangNL"); }
    QToolButton *BtnHelp() const { return Find<QToolButton>("BtnHelp"); }
    TPanel *PnlPrompt() const { return Find<TPanel>("PnlPrompt"); }
    // TWindowFixture sizes this panel by resizing the window by the difference: with a window 800
    // wide, a panel 780 wide and 600 wanted, the window becomes 620.
    TKeyboard *PnlKeys() const { return Find<TKeyboard>("PnlKeys"); }
    TPanel *PnlStart() const { return Find<TPanel>("PnlStart"); }
    QPushButton *BtnStart() const { return Find<QPushButton>("BtnStart"); }
    TStatusBar *StatusBar() const { return Find<TStatusBar>("StatusBar"); }
    TFontDialog *FontDialog() const { return Find<TFontDialog>("FontDialog"); }
    // TWindowFixture stops this timer after resetting the game when a test wants no opening tune.
    QTimer *Timer() const { return Find<QTimer>("Timer"); }
    QMenu *MnuGame() const { return Find<QMenu>("MnuGame"); }
    QAction *MnuGameStart() const { return Find<QAction>("MnuGameStart"); }
    QAction *MnuGameHearAgain() const { return Find<QAction>("MnuGameHearAgain"); }
    QAction *MnuGameExit() const { return Find<QAction>("MnuGameExit"); }
    QMenu *MnuOptions() const { return Find<QMenu>("MnuOptions"); }
    QAction *MnuOptToolBar() const { return Find<QAction>("MnuOptToolBar"); }
    QAction *MnuOptHints() const { return Find<QAction>("MnuOptHints"); }
    QAction *MnuOptFont() const { return Find<QAction>("MnuOptFont"); }
    QAction *MnuOptSetting() const { return Find<QAction>("MnuOptSetting"); }
    QMenu *MnuOptMidi() const { return Find<QMenu>("MnuOptMidi"); }
    QAction *MnuOptMidiInput() const { return Find<QAction>("MnuOptMidiInput"); }
    QMenu *MnuOptLanguage() const { return Find<QMenu>("MnuOptLanguage"); }
    QAction *MnuOptLangUS() const { return Find<QAction>("MnuOptLangUS"); }
    QAction *MnuOptLangNL() const { return Find<QAction>("MnuOptLangNL"); }
    QMenu *MnuHelp() const { return Find<QMenu>("MnuHelp"); }
    QAction *MnuHelpRules() const { return Find<QAction>("MnuHelpRules"); }
    QAction *MnuHelpAbout() const { return Find<QAction>("MnuHelpAbout"); }

    // Lays the keyboard out for the settings as they are now.
    void LayoutKeys() const { Window->LayoutKeys(); }
    // Gives the window the font dialog's font.
    void ApplyFont() const { Window->ApplyFont(); }
    // Read from the window's state, not from the menu item or the button.
    bool ShowHint() const { return Window->FState.Options().Hints; }
    QByteArray SettingsPath() const { return Window->FState.Path(); }

    // The font the window's controls inherit.
    QFont WindowFont() const { return Find<QWidget>("Client")->font(); }
    // As the language commands switch it.
    void ApplyLanguage(TLanguage language) const
    {
        (language == TLanguage::Dutch ? Find<QAction>("MnuOptLangNL") : Find<QAction>("MnuOptLangUS"))->trigger();
    }
    // As opening a menu does.
    void Open(QMenu *menu) const { emit menu->aboutToShow(); }

    // Found by type alone, without a name, and null when there is none: unlike the accessors
    // above, this one and SettingDialog() let a test ask whether the object exists, so the caller
    // checks the result.
    TMidiKeys *MidiKeys() const { return Window->findChild<TMidiKeys *>(); }
    TSettingDialog *SettingDialog() const { return Window->findChild<TSettingDialog *>(); }
};
