#include "scores/score_store.h"

#include "identity/app_identity.h"
#include "scores/game_history.h"
#include "scores/high_score_file.h"
#include "scores/score_file_write.h"
#include "settings/file_content.h"
#include "settings/native_path.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <unistd.h>

namespace {

QString Unreadable(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 line not understood, kept as it is")
                      : QStringLiteral("%1 lines not understood, kept as they are").arg(count);
}

} // namespace

void TScoreStore::Say(bool &said, const QByteArray &path, const QString &what)
{
    if (said)
        return;
    said = true;
    std::fprintf(stderr, CANTOREL_LOG_PREFIX "%s: %s\n", qPrintable(DisplayPath(path)), qPrintable(what));
}

void TScoreStore::MakeFolder()
{
    if (!FFolder.isEmpty() && ::access(FFolder.constData(), F_OK) != 0)
        QDir().mkpath(QFile::decodeName(FFolder));
}

void TScoreStore::RecordGame(const TGameRecord &game)
{
    MakeFolder();
    const QString error = TGameHistory::Append(HistoryPath(), game);
    if (!error.isEmpty()) {
        FUnsavedHistory.push_back(game);
        Say(FHistorySaid, HistoryPath(), error + QStringLiteral("; this run's games are kept until it ends"));
    } else if (const QString trimmed = TGameHistory::Trim(HistoryPath()); !trimmed.isEmpty()) {
        Say(FHistorySaid, HistoryPath(), trimmed);
    }
    if (game.Score >= 1)
        RecordInTable(game);
}

void TScoreStore::RecordInTable(const TGameRecord &game)
{
    // Read again each time: another copy of the program may have written it.
    THighScoreFile file = THighScoreFile::Read(TablePath());
    if (!file.Problem.isEmpty()) {
        FUnsavedTable.push_back(game);
        Say(FTableSaid, TablePath(),
            file.Problem + QStringLiteral("; kept as it is, this run's high scores are kept until it ends"));
        return;
    }
    bool changed = false;
    for (const TGameRecord &unsaved : FUnsavedTable)
        changed = file.Table.Add(unsaved) || changed;
    changed = file.Table.Add(game) || changed;
    if (!changed) {
        FUnsavedTable.clear();
        return;
    }
    const QString error = ReplaceScoreFile(TablePath(), file.ToBytes());
    if (error.isEmpty()) {
        FUnsavedTable.clear();
        return;
    }
    FUnsavedTable.push_back(game);
    Say(FTableSaid, TablePath(), error + QStringLiteral("; this run's high scores are kept until it ends"));
}

THighScoreTable TScoreStore::Table()
{
    const THighScoreFile file = THighScoreFile::Read(TablePath());
    if (!file.Problem.isEmpty())
        Say(FTableSaid, TablePath(), file.Problem + QStringLiteral("; kept as it is"));
    else if (!file.Unreadable.isEmpty())
        Say(FTableSaid, TablePath(), Unreadable(file.Unreadable.size()));
    THighScoreTable table = file.Table;
    for (const TGameRecord &unsaved : FUnsavedTable)
        table.Add(unsaved);
    return table;
}

std::vector<TGameRecord> TScoreStore::History()
{
    TGameHistory history = TGameHistory::Read(HistoryPath());
    if (!history.Problem.isEmpty())
        Say(FHistorySaid, HistoryPath(), history.Problem + QStringLiteral("; kept as it is"));
    else if (history.Partial)
        Say(FHistorySaid, HistoryPath(), QStringLiteral("larger than %1 KiB, only its end is read").arg(TGameHistory::MaxSize / 1024));
    else if (history.UnreadableCount > 0)
        Say(FHistorySaid, HistoryPath(), Unreadable(history.UnreadableCount));
    std::vector<TGameRecord> &games = history.Games;
    games.insert(games.end(), FUnsavedHistory.begin(), FUnsavedHistory.end());
    if (games.size() > std::size_t(TGameHistory::HistoryLength))
        games.erase(games.begin(), games.end() - TGameHistory::HistoryLength);
    return std::move(games);
}

QString TScoreStore::Clear()
{
    FUnsavedTable.clear();
    FUnsavedHistory.clear();
    QString shown;
    auto fail = [&](const QByteArray &path, const QString &reason) {
        if (shown.isEmpty())
            shown = QStringLiteral("Unable to clear ") + DisplayPath(path) + u'\n' + reason;
    };
    THighScoreFile file = THighScoreFile::Read(TablePath());
    if (!file.Problem.isEmpty()) {
        fail(TablePath(), file.Problem);
    } else if (::access(TablePath().constData(), F_OK) == 0) {
        file.Table.Clear();
        if (const QString error = ReplaceScoreFile(TablePath(), file.ToBytes()); !error.isEmpty())
            fail(TablePath(), error);
    }
    if (const QString error = TGameHistory::Clear(HistoryPath()); !error.isEmpty())
        fail(HistoryPath(), error);
    return shown;
}
