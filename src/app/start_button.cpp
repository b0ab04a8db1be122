// The Start button's width, which spans its panel.
#include "app/keyboard.h"
#include "app/main_window.h"
#include "settings/game_settings.h"

#include <QPushButton>

void TMainWindow::StretchStartButton()
{
    if (PnlKeys->KeysReady())
        BtnStart->resize(PnlStart->width() - 2 * BtnStart->x(), BtnStart->height());
}

void TMainWindow::LayoutKeys()
{
    StretchStartButton();
    PnlKeys->LayoutKeys(Settings.KeyCount, Settings.BlackKeys);
}
