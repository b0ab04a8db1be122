// The main window's general commands: exit, view options, font, rules.
#include "app/font_dialog.h"
#include "app/main_window.h"
#include "settings/game_settings.h"
#include "text/string_table.h"
#include "ui/plain_message.h"

#include <QAction>
#include <QToolButton>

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
    const bool toolbar = ToolBar->isVisibleTo(this);
    MnuOptToolBar->setChecked(toolbar);
    // Only the toolbar buttons carry hints.
    MnuOptHints->setEnabled(toolbar);
    MnuOptHints->setChecked(toolbar && FShowHint);
}

void TMainWindow::MnuOptToolBarClick()
{
    ToolBar->setVisible(!ToolBar->isVisibleTo(this));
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

void TMainWindow::MnuHelpRulesClick()
{
    ShowPlainMessage(this, GetText(TText::Rules));
}

void TMainWindow::SyncToolButtons()
{
    BtnHints->setChecked(FShowHint);
    BtnLangUS->setChecked(Language == 0);
    BtnLangNL->setChecked(Language == 1);
}
