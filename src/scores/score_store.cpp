/*
 * Keeps finished games in two files, a history and a high score table, and holds in memory what
 * could not be written. RecordGame queues a game, then WriteUnsaved takes the lock, updates both
 * files and empties each queue whose games are written or, for the table, found to take no place.
 * Table and History add the queues to what they read, so an unwritten game still shows. Trouble
 * goes to stderr, once for each flag given to Say, while Clear returns its own.
 */
#include "scores/score_store.h"

#include "identity/app_identity.h"
#include "scores/game_history.h"
#include "scores/high_score_file.h"
#include "scores/score_file_write.h"
#include "scores/score_lock.h"
#include "settings/file_content.h"
#include "settings/native_path.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <ctime>
#include <sys/stat.h>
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

// FWaitedForLock tells how the last WriteUnsaved went, so a write that failed for another reason
// is not tried again here. This try may wait the full time once more.
TScoreStore::~TScoreStore()
{
    // Games the lock kept out get one more try before they are gone.
    if (FWaitedForLock && (!FUnsavedHistory.empty() || !FUnsavedTable.empty()))
        WriteUnsaved();
}

// The history takes every game, the table's queue just those that may enter. As a game is queued
// before the write, one whose write fails is tried again with the next.
void TScoreStore::RecordGame(const TGameRecord &game)
{
    FUnsavedHistory.push_back(game);
    if (THighScoreTable::MayEnter(game))
        FUnsavedTable.push_back(game);
    WriteUnsaved();
}

void TScoreStore::WriteUnsaved()
{
    // Without a folder the games stay in the queues, and these are then all that Table and History
    // show.
    if (FFolder.isEmpty())
        return;
    MakeFolder();
    // Another copy reads, changes and writes these files too: one at a time,
    // or the later write drops what the earlier added.
    const TScoreLock lock(FFolder, TScoreLock::MaxWaitMs);
    FWaitedForLock = lock.Busy();
    if (lock.Busy()) {
        Say(FLockSaid, lock.Path(),
            QStringLiteral("held by another copy for %1 s; this run's games are kept and written with the next one")
                .arg(TScoreLock::MaxWaitMs / 1000));
        return;
    }
    WriteHistory();
    if (!FUnsavedTable.empty())
        WriteTable();
}

void TScoreStore::WriteHistory()
{
    // Comes before the append, so that the new lines stand under a header that names their
    // restarts. A failure is said but does not hold the games back.
    if (const QString upgraded = TGameHistory::UpgradeHeader(HistoryPath()); !upgraded.isEmpty())
        Say(FHistorySaid, HistoryPath(), upgraded);
    const QString error = TGameHistory::Append(HistoryPath(), FUnsavedHistory);
    if (!error.isEmpty()) {
        Say(FHistorySaid, HistoryPath(), error + QStringLiteral("; this run's games are kept until it ends"));
        return;
    }
    // Emptied before the trim: the lines are in the file now, and a failed trim must not have them
    // appended a second time.
    FUnsavedHistory.clear();
    if (const QString trimmed = TGameHistory::Trim(HistoryPath()); !trimmed.isEmpty())
        Say(FHistorySaid, HistoryPath(), trimmed);
}

void TScoreStore::WriteTable()
{
    // Read again each time: another copy of the program may have written it.
    THighScoreFile file = THighScoreFile::Read(TablePath());
    if (!file.Problem.isEmpty()) {
        Say(FTableSaid, TablePath(),
            file.Problem + QStringLiteral("; kept as it is, this run's high scores are kept until it ends"));
        return;
    }
    bool changed = false;
    // Add stands first in the expression: the other way round, it would be skipped once changed is
    // true, and the remaining games would be lost.
    for (const TGameRecord &unsaved : FUnsavedTable)
        changed = file.Table.Add(unsaved) || changed;
    // No game took a place, so the file stays untouched and the games need no second try.
    if (!changed) {
        FUnsavedTable.clear();
        return;
    }
    const QString error = ReplaceScoreFile(TablePath(), file.ToBytes());
    if (error.isEmpty()) {
        FUnsavedTable.clear();
        return;
    }
    Say(FTableSaid, TablePath(), error + QStringLiteral("; this run's high scores are kept until it ends"));
}

// Temporaries of the score files are judged by the lock, which WriteUnsaved and Clear hold while
// they write: once it is free, those listed belong to no write of theirs still running. With a
// wait of 0 a held lock does not delay the caller, and those files stay. Temporaries of the
// settings file are judged by age instead.
void TScoreStore::RemoveStaleTemporaries(const QByteArray &settingsPath)
{
    QByteArrayList stale;
    const QByteArrayList scores = FFolder.isEmpty() ? QByteArrayList()
                                                    : TemporariesBeside(FollowLinks(TablePath()))
                                                          + TemporariesBeside(FollowLinks(HistoryPath()));
    // Listed first: a start with nothing to remove makes no lock file. Held
    // until they are gone.
    std::optional<TScoreLock> lock;
    if (!scores.isEmpty())
        lock.emplace(FFolder, 0);
    if (lock && !lock->Busy())
        stale = scores;
    if (!settingsPath.isEmpty()) {
        const std::time_t now = std::time(nullptr);
        for (const QByteArray &path : TemporariesBeside(FollowLinks(settingsPath))) {
            struct stat st {};
            if (::lstat(path.constData(), &st) == 0 && now - st.st_mtime > StaleAfterSeconds)
                stale << path;
        }
    }
    if (stale.isEmpty())
        return;
    QStringList folders;
    int removed = 0;
    QString reason;
    for (const QByteArray &path : stale) {
        // For a file directly in the root the slash is at 0, and the 1 keeps "/" as its folder.
        const QString folder = DisplayPath(path.left(std::max<qsizetype>(path.lastIndexOf('/'), 1)));
        if (!folders.contains(folder))
            folders << folder;
        // ENOENT counts as removed: the file went away after it was listed.
        if (::unlink(path.constData()) == 0 || errno == ENOENT)
            ++removed;
        else
            reason = SystemReason(errno);
    }
    const QString files = stale.size() == 1 ? QStringLiteral("1 temporary file") : QStringLiteral("%1 temporary files").arg(stale.size());
    const QString what = reason.isEmpty()
                             ? QStringLiteral("removed %1 left by an interrupted write").arg(files)
                             : QStringLiteral("%1 left by an interrupted write, %2 not removed: %3").arg(files).arg(stale.size() - removed).arg(reason);
    std::fprintf(stderr, CANTOREL_LOG_PREFIX "%s: %s\n", qPrintable(folders.join(QStringLiteral(", "))), qPrintable(what));
}

THighScoreTable TScoreStore::Table()
{
    const THighScoreFile file = FFolder.isEmpty() ? THighScoreFile() : THighScoreFile::Read(TablePath());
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
    TGameHistory history = FFolder.isEmpty() ? TGameHistory() : TGameHistory::Read(HistoryPath());
    if (!history.Problem.isEmpty())
        Say(FHistorySaid, HistoryPath(), history.Problem + QStringLiteral("; kept as it is"));
    else if (history.Partial)
        Say(FHistorySaid, HistoryPath(), QStringLiteral("larger than %1 KiB, only its end is read").arg(TGameHistory::MaxSize / 1024));
    else if (history.UnreadableCount > 0)
        Say(FHistorySaid, HistoryPath(), Unreadable(history.UnreadableCount));
    std::vector<TGameRecord> &games = history.Games;
    games.insert(games.end(), FUnsavedHistory.begin(), FUnsavedHistory.end());
    // 10000 games read and 3 unsaved make 10003, so the first 3 are dropped.
    if (games.size() > std::size_t(TGameHistory::HistoryLength))
        games.erase(games.begin(), games.end() - TGameHistory::HistoryLength);
    // games is a reference, so a plain return would copy the vector.
    return std::move(games);
}

// Takes the games out of both files and returns the text to show, empty when all went well. A
// failure on the table does not stop the history; the first reason is the one returned.
QString TScoreStore::Clear()
{
    QString shown;
    auto fail = [&](const QByteArray &path, const QString &reason) {
        if (shown.isEmpty())
            shown = QStringLiteral("Unable to clear ") + DisplayPath(path) + u'\n' + reason;
    };
    if (FFolder.isEmpty()) {
        FUnsavedTable.clear();
        FUnsavedHistory.clear();
        return shown;
    }
    const TScoreLock lock(FFolder, TScoreLock::MaxWaitMs);
    if (lock.Busy()) {
        fail(lock.Path(), QStringLiteral("Held by another copy for %1 s").arg(TScoreLock::MaxWaitMs / 1000));
        return shown;
    }
    // Dropped only after the wait for the lock, so a clear turned away there loses nothing. Left
    // in, they would come back with the next write.
    FUnsavedTable.clear();
    FUnsavedHistory.clear();
    FWaitedForLock = false;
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
