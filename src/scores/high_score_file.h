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
    QByteArrayList Unreadable;
    // Why the file could not be read; such a file must not be overwritten.
    QString Problem;

    static THighScoreFile Read(const QByteArray &path);
    QByteArray ToBytes() const;
};
