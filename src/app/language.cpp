// Switching the interface language relabels the whole main window at once.
#include "app/main_window.h"
#include "app/status_bar.h"
#include "text/string_table.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

void TMainWindow::ApplyLanguage(std::uint8_t language)
{
    Language = language;
    SyncToolButtons();

    QApplication::setApplicationDisplayName(GetText(1));
    setWindowTitle(GetText(1));
    SetStartAccelerator(GetText(19));

    MnuGame->setTitle(GetText(2));
    MnuGameStart->setText(GetText(3));
    MnuGameExit->setText(GetText(4));
    MnuOptions->setTitle(GetText(5));
    MnuOptToolBar->setText(GetText(6));
    MnuOptHints->setText(GetText(7));
    MnuOptFont->setText(GetText(8));
    MnuOptSetting->setText(GetText(9));
    MnuOptLanguage->setTitle(GetText(10));
    MnuHelp->setTitle(GetText(11));
    MnuHelpRules->setText(GetText(12));
    MnuHelpAbout->setText(GetText(13));

    const std::pair<QToolButton *, int> hints[] = {
        {BtnExit, 14}, {BtnHints, 15}, {BtnFont, 16}, {BtnSetting, 17}, {BtnHelp, 18}};
    for (auto [button, id] : hints) {
        button->setToolTip(GetText(id));
        button->setAccessibleName(GetText(id));
    }

    StatusBar->SetPanelText(1, GetText(20));
    StatusBar->SetPanelText(2, GetText(21));
    StatusBar->SetPanelText(4, GetText(22));

    // The prompt follows the phase, even while a tune plays.
    PnlPrompt->SetCaption(GetText(35 + FGame.Phase()));
}

void TMainWindow::MnuOptLangUSClick()
{
    ApplyLanguage(0);
}

void TMainWindow::MnuOptLangNLClick()
{
    ApplyLanguage(1);
}

void TMainWindow::MnuOptLanguageClick()
{
    MnuOptLangUS->setChecked(Language == 0);
    MnuOptLangNL->setChecked(Language == 1);
}
