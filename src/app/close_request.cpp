// Every way of closing the main window passes through here.
#include "app/main_window.h"

void TMainWindow::FormCloseQuery(bool &canClose)
{
    FGame.ResetGame();
    PnlPrompt->SetCaption(QString());
    canClose = true;
}
