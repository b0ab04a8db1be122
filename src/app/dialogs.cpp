// The commands that open the program's dialogs.
#include "about/about_box.h"
#include "app/main_window.h"
#include "setting_dialog/setting_dialog.h"
#include "settings/game_settings.h"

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

void TMainWindow::MnuHelpAboutClick()
{
    FAboutBox->exec();
}
