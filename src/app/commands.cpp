// The main window's general commands: exit, view options, font, game
// settings, rules and About.
#include "about/about_box.h"
#include "app/font_dialog.h"
#include "app/main_window.h"
#include "app/midi_keys.h"
#include "setting_dialog/setting_dialog.h"
#include "settings/game_settings.h"
#include "text/string_table.h"
#include "ui/plain_message.h"

#include <QAction>

void TMainWindow::MnuGameExitClick()
{
    if (Settings.PlayTunes) {
        FGame.SetCloseAfterTune(true);
        FGame.PlayClosingTune(); // the window closes when the tune ends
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
    ToolBar->setVisible(!ToolBar->isVisibleTo(this));
    SyncToolButtons();
}

void TMainWindow::MnuOptHintsClick()
{
    FShowHint = !FShowHint;
    SyncToolButtons();
}

void TMainWindow::MnuOptFontClick()
{
    if (FontDialog->Execute())
        ApplyFont();
}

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
        LayoutKeys();
    }
    FGame.ResetGame();
    FGame.ClearBestScore();
    FGame.UpdateStatus();
}

void TMainWindow::MnuHelpRulesClick()
{
    ShowPlainMessage(this, GetText(TText::Rules));
}

void TMainWindow::MnuHelpAboutClick()
{
    FAboutBox->exec();
}

// The checked states of the commands, menu item and tool button alike.
void TMainWindow::SyncToolButtons()
{
    const bool toolbar = ToolBar->isVisibleTo(this);
    MnuOptToolBar->setChecked(toolbar);
    // Only the toolbar's buttons carry hints: without them the command is greyed.
    MnuOptHints->setEnabled(toolbar);
    MnuOptHints->setChecked(toolbar && FShowHint);
    (CurrentLanguage() == TLanguage::Dutch ? MnuOptLangNL : MnuOptLangUS)->setChecked(true);
    MnuOptMidiInput->setChecked(FMidi->Enabled());
}
