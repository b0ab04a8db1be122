// The command that shows the high scores and the history of games.
#include "app/main_window.h"
#include "high_scores_dialog/high_scores_dialog.h"
#include "settings/game_settings.h"
#include "text/string_table.h"

void TMainWindow::MnuGameHighScoresClick()
{
    // Made on first use: start-up neither builds it nor reads a score file.
    if (!FHighScoresDialog)
        FHighScoresDialog = new THighScoresDialog(FScores, this);
    FHighScoresDialog->Open(Settings.KeyCount);
    FHighScoresDialog->exec();
}
