// Switching the interface language relabels the whole main window at once.
#include "app/main_window.h"
#include "app/status_bar.h"
#include "text/string_table.h"
#include "ui/relabel.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

void TMainWindow::ApplyLanguage(TLanguage language)
{
    SetCurrentLanguage(language);
    SyncToolButtons();
    // This window among them: its changeEvent relabels it.
    RelabelWindows();
}

void TMainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        Relabel();
}

// Every caption and hint of the window comes from here, in the current
// language; reached only through a LanguageChange (changeEvent).
void TMainWindow::Relabel()
{
    QApplication::setApplicationDisplayName(GetText(TText::AppTitle));
    setWindowTitle(GetText(TText::AppTitle));
    SetStartAccelerator(GetText(TText::BtnStart));

    MnuGame->setTitle(GetText(TText::MnuGame));
    MnuGameStart->setText(GetText(TText::MnuGameStart));
    MnuGameHighScores->setText(GetText(TText::MnuGameHighScores));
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

    // The tool buttons take their hints from their commands.
    const std::pair<QAction *, TText> hints[] = {{MnuGameExit, TText::HintExit},
                                                 {MnuOptHints, TText::HintHints},
                                                 {MnuOptFont, TText::HintFont},
                                                 {MnuOptSetting, TText::HintSetting},
                                                 {MnuHelpRules, TText::HintHelp}};
    for (auto [command, id] : hints)
        command->setToolTip(GetText(id));
    // The languages go by their own names in every language.
    MnuOptLangUS->setText(QStringLiteral("&English"));
    MnuOptLangUS->setToolTip(QStringLiteral("English"));
    MnuOptLangNL->setText(QStringLiteral("&Nederlands"));
    MnuOptLangNL->setToolTip(QStringLiteral("Nederlands"));
    for (QToolButton *button : {BtnExit, BtnHints, BtnFont, BtnSetting, BtnLangUS, BtnLangNL, BtnHelp})
        button->setAccessibleName(button->toolTip());

    StatusBar->SetPanelText(TStatusPanel::NotesLabel, GetText(TText::StatusNotes));
    StatusBar->SetPanelText(TStatusPanel::ScoreLabel, GetText(TText::StatusScore));
    StatusBar->SetPanelText(TStatusPanel::BestScoreLabel, GetText(TText::StatusBestScore));

    // The prompt follows the phase, even while a tune plays.
    PnlPrompt->SetCaption(GetText(PromptText(FGame.Phase())));
}

void TMainWindow::MnuOptLangUSClick()
{
    ApplyLanguage(TLanguage::English);
}

void TMainWindow::MnuOptLangNLClick()
{
    ApplyLanguage(TLanguage::Dutch);
}

void TMainWindow::MnuOptLanguageClick()
{
    SyncToolButtons();
}
