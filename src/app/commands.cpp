// The main window's commands: the table every menu item and tool button is
// made from, and the general handlers (exit, view options, font, game
// settings, rules and About).
#include "about/about_box.h"
#include "app/command_bar.h"
#include "app/font_dialog.h"
#include "app/game_view.h"
#include "app/main_window.h"
#include "setting_dialog/setting_dialog.h"
#include "sound_dialog/sound_dialog.h"
#include "settings/game_settings.h"
#include "text/string_table.h"
#include "ui/plain_message.h"

// Turns the main window's menus into data and holds handlers that those rows call. Each row ties
// an object name and its parent's name to a caption and a lambda that captures the window, so no
// row's handler may be called after the window is gone. The toolbar and hints handlers flip a
// stored option, then sync the buttons. The game settings and sound handlers load a dialog with
// current values, run it modally and copy the values back only when it is accepted.
std::vector<TMenuRow> TMainWindow::MenuRows()
{
    // The second field names the parent row by its first field, here and in CommandRows, so a
    // renamed menu must be renamed in both tables. nullptr marks a top-level menu.
    return {
        {"MnuGame", nullptr, TText::MnuGame, {}},
        {"MnuOptions", nullptr, TText::MnuOptions, [this] { MnuOptionsClick(); }},
        {"MnuOptMidi", "MnuOptions", TText::MnuOptMidi, [this] { MnuOptMidiClick(); }},
        {"MnuOptLanguage", "MnuOptions", TText::MnuOptLanguage, [this] { MnuOptLanguageClick(); }},
        {"MnuHelp", nullptr, TText::MnuHelp, {}},
    };
}

// In menu order; a tool button is made with its command, left to right.
std::vector<TCommandRow> TMainWindow::CommandRows()
{
    using S = TStoredSettings;
    // Button positions are set by hand: BtnLangUS starts at 95 and is 30 wide, so it ends at 125,
    // just before BtnLangNL at 126. Widening or inserting a button means moving those to its
    // right.
    return {
        {"MnuGameStart", "MnuGame", TText::MnuGameStart, Qt::Key_F2, {}, {}, [this] { MnuGameStartClick(); }},
        {"MnuGameHearAgain", "MnuGame", TText::MnuGameHearAgain, Qt::Key_F5, {}, {}, [this] { MnuGameHearAgainClick(); }},
        {"MnuGameHighScores", "MnuGame", TText::MnuGameHighScores, Qt::Key_F4, {}, {}, [this] { MnuGameHighScoresClick(); }},
        {"MnuGameExit", "MnuGame", TText::MnuGameExit, Qt::ALT | Qt::Key_X, {.Name = "BtnExit", .Left = 5, .ThemeIcon = "application-exit", .Picture = "exit", .Hint = TText::HintExit}, {}, [this] { MnuGameExitClick(); }},
        {"MnuOptToolBar", "MnuOptions", TText::MnuOptToolBar, {}, {}, TCheck::Saved(&S::Toolbar), [this] { MnuOptToolBarClick(); }},
        {"MnuOptHints", "MnuOptions", TText::MnuOptHints, {}, {.Name = "BtnHints", .Left = 30, .ThemeIcon = "help-hint", .Picture = "hints", .Hint = TText::HintHints}, TCheck::Saved(&S::Hints, true), [this] { MnuOptHintsClick(); }},
        {"MnuOptFont", "MnuOptions", TText::MnuOptFont, {}, {.Name = "BtnFont", .Left = 51, .ThemeIcon = "preferences-desktop-font", .Picture = "font", .Hint = TText::HintFont}, {}, [this] { MnuOptFontClick(); }},
        {"MnuOptSetting", "MnuOptions", TText::MnuOptSetting, Qt::Key_F3, {.Name = "BtnSetting", .Left = 71, .ThemeIcon = "preferences-system", .Picture = "settings", .Hint = TText::HintSetting}, {}, [this] { MnuOptSettingClick(); }},
        {"MnuOptSound", "MnuOptions", TText::MnuOptSound, {}, {}, {}, [this] { MnuOptSoundClick(); }},
        {"MnuOptMicrophone", "MnuOptions", TText::MnuOptMicrophone, {}, {}, TCheck::Saved(&S::Microphone), [this] { MnuOptMicrophoneClick(); }},
        {"MnuOptMidiInput", "MnuOptMidi", TText::MnuOptMidiInput, {}, {}, TCheck::Saved(&S::MidiInput), [this] { MnuOptMidiInputClick(); }},
        // The languages go by their own names in every language.
        {"MnuOptLangUS", "MnuOptLanguage", "&English", {}, {.Name = "BtnLangUS", .Left = 95, .Width = 30, .Picture = "flag-us", .PictureSize = {24, 16}, .Hint = "English"}, TCheck::Switches(TLanguage::English), [this] { MnuOptLangUSClick(); }},
        {"MnuOptLangNL", "MnuOptLanguage", "&Nederlands", {}, {.Name = "BtnLangNL", .Left = 126, .Width = 30, .Picture = "flag-nl", .PictureSize = {24, 16}, .Hint = "Nederlands"}, TCheck::Switches(TLanguage::Dutch), [this] { MnuOptLangNLClick(); }},
        {"MnuHelpRules", "MnuHelp", TText::MnuHelpRules, Qt::Key_F1, {.Name = "BtnHelp", .Left = 160, .ThemeIcon = "help-contents", .Picture = "rules", .Hint = TText::HintHelp}, {}, [this] { MnuHelpRulesClick(); }},
        {"MnuHelpAbout", "MnuHelp", TText::MnuHelpAbout, {}, {}, {}, [this] { MnuHelpAboutClick(); }},
    };
}

void TMainWindow::MnuGameExitClick()
{
    if (Settings.PlayTunes) {
        // Set before the tune starts, so the request to close is in place however soon the tune
        // ends.
        Game().SetCloseAfterTune(true);
        Game().PlayClosingTune(); // the window closes when the tune ends
    } else {
        close();
    }
}

void TMainWindow::MnuOptionsClick()
{
    SyncToolButtons();
}

void TMainWindow::MnuOptToolBarClick()
{
    // Options() gives access to the stored options themselves, so the flip takes effect at once;
    // it must precede the sync, which would otherwise work from the old value.
    FState.Options().Toolbar = !FState.Options().Toolbar;
    SyncToolButtons();
}

void TMainWindow::MnuOptHintsClick()
{
    FState.Options().Hints = !FState.Options().Hints;
    SyncToolButtons();
}

void TMainWindow::MnuOptFontClick()
{
    // False after Cancel, when the dialog's font and colour stay as they were last applied, so
    // there is nothing new to apply.
    if (FontDialog->Execute())
        ApplyFont();
}

// The dialog stores its choice before it emits Apply, so the new font can be read from it while it
// is still open.
void TMainWindow::FontDialogApply()
{
    ApplyFont();
}

void TMainWindow::MnuOptSettingClick()
{
    // The timer keeps running behind the dialog: a melody plays on until the reset below.
    FSettingDialog->FSettings = Settings;
    if (FSettingDialog->exec() == QDialog::Accepted) {
        Settings = FSettingDialog->FSettings;
        // Must follow the assignment, as the key count and black keys in Settings decide the
        // layout.
        LayoutKeys();
    }
    // Outside the branch on purpose of order: these three calls run after Cancel too, and the
    // status comes last so that it shows the cleared values.
    Game().ResetGame();
    Game().ClearBestScore();
    Game().UpdateStatus();
}

// The dialog lets the sink play each change as it is made, and gives it
// back what it had on a Cancel.
void TMainWindow::MnuOptSoundClick()
{
    // Made on first use and then kept; the window, as parent, deletes it.
    if (!FSoundDialog)
        FSoundDialog = new TSoundDialog(FTones, this);
    // Loaded at every opening, since the kept dialog may still hold values from a cancelled run.
    FSoundDialog->FSettings = StoredSound(FState.Options());
    if (FSoundDialog->exec() == QDialog::Accepted)
        StoreSound(FSoundDialog->FSettings, FState.Options());
}

void TMainWindow::MnuHelpRulesClick()
{
    ShowPlainMessage(this, GetText(TText::Rules));
}

void TMainWindow::MnuHelpAboutClick()
{
    FAboutBox->exec();
}

void TMainWindow::SyncToolButtons()
{
    // The language goes along because the two language rows are checked by TLanguage, not by a
    // stored option.
    FCommands->Sync(CurrentLanguage());
}
