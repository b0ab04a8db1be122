// High scores and the history of games: where the files are, what a
// finished game leaves in them, and the command that shows them.
#include "app/main_window.h"
#include "high_scores_dialog/high_scores_dialog.h"
#include "scores/score_folder.h"
#include "settings/game_settings.h"

#include <QDateTime>
#include <QFile>
#include <QStandardPaths>

void TMainWindow::LocateScores()
{
    const auto folder = [](QStandardPaths::StandardLocation location) {
        return QFile::encodeName(QStandardPaths::writableLocation(location));
    };
    FScores.SetFolder(ScoresFolder(FSettingsPath, folder(QStandardPaths::AppConfigLocation),
                                   folder(QStandardPaths::AppDataLocation)));
    FScores.RemoveStaleTemporaries(FSettingsPath);
}

void TMainWindow::GameEnded(const TGameSettings &settings, int score)
{
    FScores.RecordGame({LocalClockSeconds(QDateTime::currentDateTime()), settings.KeyCount, settings.Speed,
                        settings.FixedStart, settings.BlackKeys, score});
}

void TMainWindow::MnuGameHighScoresClick()
{
    // Made on first use: start-up neither builds it nor reads a score file.
    if (!FHighScoresDialog)
        FHighScoresDialog = new THighScoresDialog(FScores, this);
    FHighScoresDialog->Open(Settings.KeyCount, Language);
    FHighScoresDialog->exec();
}
