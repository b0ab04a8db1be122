#pragma once

#include "scores/high_score_table.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

// The high score file: the header, then the table's entries by key count,
// best first, then every line that was there and could not be read, as it
// was. It is small, and always rewritten whole.
struct THighScoreFile {
    static constexpr qint64 MaxSize = 1024 * 1024;

    THighScoreTable Table;
    // Each with the line end it had, so that it is written back byte for
    // byte; a last line without one gets LineEnd.
    QByteArrayList Unreadable;
    // The file's own line end, CR LF, LF or CR: the one its first line has.
    // The lines a rewrite makes take it.
    QByteArray LineEnd = "\n";
    // Why the file could not be read; such a file must not be overwritten.
    QString Problem;

    static THighScoreFile Read(const QByteArray &path);
    QByteArray ToBytes() const;
};
