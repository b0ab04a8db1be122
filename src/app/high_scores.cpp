// High scores and the history of games: where the files are, what a
// finished game leaves in them, and the command that shows them.
#include "app/main_window.h"
#include "app/settings_location.h"
#include "high_scores_dialog/high_scores_dialog.h"
#include "settings/game_settings.h"

#include <QDateTime>

void TMainWindow::LocateScores()
{
    FScores.SetFolder(LocateScoresFolder(FSettingsPath));
    FScores.RemoveStaleTemporaries(FSettingsPath);
}

void TMainWindow::GameEnded(const TGameSettings &settings, int score)
{
    // With nowhere to keep it (the start-up said so) it stays in memory.
    FScores.RecordGame({LocalClockSeconds(QDateTime::currentDateTime()), settings.KeyCount, settings.Speed,
                        settings.FixedStart, settings.BlackKeys, score});
}

void TMainWindow::MnuGameHighScoresClick()
{
    // Made on first use: start-up neither builds it nor reads a score file.
    if (!FHighScoresDialog)
        FHighScoresDialog = new THighScoresDialog(FScores, this);
    FHighScoresDialog->Open(Settings.KeyCount);
    FHighScoresDialog->exec();
}
