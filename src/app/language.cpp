// Switching the interface language relabels the whole main window at once.
#include "app/command_bar.h"
#include "app/game_view.h"
#include "app/main_window.h"
#include "text/string_table.h"
#include "ui/relabel.h"

#include <QApplication>
#include <QEvent>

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
    else if (event->type() == QEvent::WindowStateChange)
        TellAttended(); // a minimise need not come with a hide
}

// Every caption and hint of the window comes from here, in the current
// language; reached only through a LanguageChange (changeEvent).
void TMainWindow::Relabel()
{
    QApplication::setApplicationDisplayName(GetText(TText::AppTitle));
    setWindowTitle(GetText(TText::AppTitle));
    FCommands->Relabel();
    FView->Relabel();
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
    // The language stays as it is: this only sets the commands' checked and enabled states again
    // from the window's current state.
    SyncToolButtons();
}
