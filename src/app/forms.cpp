/*
 * Builds the main window before the dialogs that take it as parent, and clears all three global
 * pointers once one delete has destroyed the forms.
 */
#include "app/forms.h"

#include "about/about_box.h"
#include "app/main_window.h"
#include "settings/dialog/setting_dialog.h"

TMainWindow *MainWindow = nullptr;
TAboutBox *AboutBox = nullptr;
TSettingDialog *SettingDialog = nullptr;

void CreateDialogs(TMainWindow *owner)
{
    AboutBox = new TAboutBox(owner);
    SettingDialog = new TSettingDialog(owner);
}

void CreateForms()
{
    MainWindow = new TMainWindow;
    CreateDialogs(MainWindow);
}

void DestroyForms()
{
    delete MainWindow; // owns the dialogs
    MainWindow = nullptr;
    AboutBox = nullptr;
    SettingDialog = nullptr;
}
