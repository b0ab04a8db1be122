// Switching the interface language relabels the whole main window at once.
#include "app/command_bar.h"
#include "app/game_view.h"
#include "app/main_window.h"
#include "text/string_table.h"

#include <QApplication>

void TMainWindow::ApplyLanguage(std::uint8_t language)
{
    Language = language;
    SyncToolButtons();
    Relabel();
}

// Every caption and hint of the window comes from here, in the current language.
void TMainWindow::Relabel()
{
    QApplication::setApplicationDisplayName(GetText(TText::AppTitle));
    setWindowTitle(GetText(TText::AppTitle));
    FCommands->Relabel();
    FView->Relabel();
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
    SyncToolButtons();
}
