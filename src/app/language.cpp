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

    QApplication::setApplicationDisplayName(GetText(TText::AppTitle));
    setWindowTitle(GetText(TText::AppTitle));
    SetStartAccelerator(GetText(TText::BtnStart));

    MnuGame->setTitle(GetText(TText::MnuGame));
    MnuGameStart->setText(GetText(TText::MnuGameStart));
    MnuGameExit->setText(GetText(TText::MnuGameExit));
    MnuOptions->setTitle(GetText(TText::MnuOptions));
    MnuOptToolBar->setText(GetText(TText::MnuOptToolBar));
    MnuOptHints->setText(GetText(TText::MnuOptHints));
    MnuOptFont->setText(GetText(TText::MnuOptFont));
    MnuOptSetting->setText(GetText(TText::MnuOptSetting));
    MnuOptMidi->setTitle(GetText(TText::MnuOptMidi));
    MnuOptMidiInput->setText(GetText(TText::MnuOptMidiInput));
    MnuOptLanguage->setTitle(GetText(TText::MnuOptLanguage));
    MnuHelp->setTitle(GetText(TText::MnuHelp));
    MnuHelpRules->setText(GetText(TText::MnuHelpRules));
    MnuHelpAbout->setText(GetText(TText::MnuHelpAbout));

    const std::pair<QToolButton *, TText> hints[] = {{BtnExit, TText::HintExit},
                                                     {BtnHints, TText::HintHints},
                                                     {BtnFont, TText::HintFont},
                                                     {BtnSetting, TText::HintSetting},
                                                     {BtnHelp, TText::HintHelp}};
    for (auto [button, id] : hints) {
        button->setToolTip(GetText(id));
        button->setAccessibleName(GetText(id));
    }

    StatusBar->SetPanelText(TStatusPanel::NotesLabel, GetText(TText::StatusNotes));
    StatusBar->SetPanelText(TStatusPanel::ScoreLabel, GetText(TText::StatusScore));
    StatusBar->SetPanelText(TStatusPanel::BestScoreLabel, GetText(TText::StatusBestScore));

    // The prompt follows the phase, even while a tune plays.
    PnlPrompt->SetCaption(GetText(PromptText(FGame.Phase())));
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
