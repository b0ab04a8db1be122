#pragma once

#include "scores/game_record.h"
#include "scores/high_score_table.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The two score files of one folder, as the window uses them: a finished
// game goes into the history and, when it takes a place, into the table.
// Nothing is read before it is needed. A file that cannot be read or
// written gets one line on stderr for the whole run, and the games it
// could not take are kept in memory until the program ends, so the
// dialog still shows them.
//
// Each game's writes, and Clear, take the folder's TScoreLock, so that two
// copies of the program lose none of each other's games. When another copy
// holds it past the wait, the game is kept like one a file refused, and
// written with the next game or, failing that, when the store goes.
//
// An empty folder is no folder (there is no home to keep the files in):
// no file is read or written, and the run's games live in memory only.
class TScoreStore {
public:
    TScoreStore() = default;
    ~TScoreStore();
    TScoreStore(const TScoreStore &) = default;
    TScoreStore &operator=(const TScoreStore &) = default;

    static constexpr char TableName[] = "cantorel-high-scores.csv";
    static constexpr char HistoryName[] = "cantorel-history.csv";

    void SetFolder(const QByteArray &folder) { FFolder = folder; }
    const QByteArray &Folder() const { return FFolder; }
    QByteArray TablePath() const { return FFolder + '/' + TableName; }
    QByteArray HistoryPath() const { return FFolder + '/' + HistoryName; }

    // At start-up: removes the temporary files an interrupted write left
    // beside the score files, under the lock so that none is another copy's
    // at work (a copy that holds it keeps them for the next start), and
    // those beside the settings file at `settingsPath` that are older than
    // StaleAfterSeconds, as its writer takes no lock. One line on stderr
    // says so.
    static constexpr int StaleAfterSeconds = 600;
    void RemoveStaleTemporaries(const QByteArray &settingsPath);

    void RecordGame(const TGameRecord &game);

    THighScoreTable Table();
    // Oldest first, the last TGameHistory::HistoryLength.
    std::vector<TGameRecord> History();

    // Empties both files but for the lines they cannot read. The empty text,
    // or what to show: the file and the system's reason.
    QString Clear();

private:
    void Say(bool &said, const QByteArray &path, const QString &what);
    void MakeFolder();
    // Everything unsaved, under the lock; what a file refuses stays unsaved.
    void WriteUnsaved();
    void WriteHistory();
    void WriteTable();

    QByteArray FFolder;
    bool FTableSaid = false;
    bool FHistorySaid = false;
    bool FLockSaid = false;
    bool FWaitedForLock = false; // the last write found the lock held
    // Not yet in the files, oldest first: the history's, and those that may take a place.
    std::vector<TGameRecord> FUnsavedTable;
    std::vector<TGameRecord> FUnsavedHistory;
};
