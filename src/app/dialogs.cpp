// The commands that open the program's dialogs.
#include "about/about_box.h"
#include "app/forms.h"
#include "app/main_window.h"
#include "settings/dialog/setting_dialog.h"
#include "settings/game_settings.h"

void TMainWindow::MnuOptSettingClick()
{
    // The timer keeps running behind the dialog: a melody plays on until the reset below.
    SettingDialog->FSettings = Settings;
    if (SettingDialog->exec() == QDialog::Accepted) {
        Settings = SettingDialog->FSettings;
        LayoutKeys();
    }
    FGame.ResetGame();
    FGame.ClearBestScore();
    FGame.UpdateStatus();
}

void TMainWindow::MnuHelpAboutClick()
{
    AboutBox->exec();
}
