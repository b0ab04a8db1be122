// The commands that open the program's dialogs.
#include "app/main_window.h"

void TMainWindow::MnuOptSettingClick()
{
}

void TMainWindow::MnuHelpAboutClick()
{
}
