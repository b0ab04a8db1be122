#pragma once

#include "scores/game_record.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The history file: the header, then one line per finished game, oldest
// first, added at the end one whole line at a time. It keeps the last
// HistoryLength games; lines it cannot read stay as they are.
struct TGameHistory {
    static constexpr int HistoryLength = 10000;
    // Ten thousand lines take about 350 KiB; a larger file is read from its end.
    static constexpr qint64 MaxSize = 4 * 1024 * 1024;

    std::vector<TGameRecord> Games; // oldest first, at most HistoryLength
    int UnreadableCount = 0;
    bool Partial = false; // larger than MaxSize: only its end was read
    QString Problem;      // why it could not be read at all

    static TGameHistory Read(const QByteArray &path);

    // Adds the games' lines in one write, after the header when the file is
    // new, on a line of their own even after a torn last line. The empty
    // text, or the system's reason.
    static QString Append(const QByteArray &path, const std::vector<TGameRecord> &games);

    // A file that begins with the header of before the restarts were kept
    // gets today's, every line kept as it is, so that a spreadsheet names
    // the column the new lines add. A file too large to read whole keeps its
    // header. The empty text, or what went wrong.
    static QString UpgradeHeader(const QByteArray &path);

    // Past HistoryLength games, replaces the file by its header, the lines
    // it cannot read and the last HistoryLength games. A file too large to
    // read whole is left as it is.
    static QString Trim(const QByteArray &path);

    // The header and the lines it cannot read: the games go.
    static QString Clear(const QByteArray &path);
};
