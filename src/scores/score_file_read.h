#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

// What reading one of the score files gave.
struct TScoreFileBytes {
    QByteArray Bytes;
    bool Missing = false; // no such file: a first run, nothing to say
    bool Partial = false; // larger than the limit: only its last lines
    QString Problem;      // why nothing could be read, in the system's words
};

// Reads the file at `path` (the system's bytes) whole when it is at most
// `limit` bytes. A larger one gives nothing and a Problem, or with
// `tailOfLarger` its last `limit` bytes from the first whole line on.
TScoreFileBytes ReadScoreFile(const QByteArray &path, qint64 limit, bool tailOfLarger);

// The lines without their ends (CR LF, LF or a lone CR); a last line without
// one is a line too. A rewrite puts the file's first line end after each:
// FirstLineEnd in settings/line_end.h.
QByteArrayList SplitLines(QByteArrayView bytes);
