/*
 * Reads the high score file into a table and a list of lines that are no record, and makes the
 * bytes of a new file from the two. Problem has to be checked before ToBytes is used for a write:
 * after a failed read the table is empty, and the bytes would hold just a header.
 */
#include "scores/high_score_file.h"

#include "scores/score_file_read.h"
#include "settings/game_settings.h"
#include "settings/line_end.h"

THighScoreFile THighScoreFile::Read(const QByteArray &path)
{
    THighScoreFile file;
    const TScoreFileBytes read = ReadScoreFile(path, MaxSize, false);
    file.Problem = read.Problem;
    const QByteArray &bytes = read.Bytes;
    file.LineEnd = FirstLineEnd(bytes).toByteArray();
    for (qsizetype start = 0; start < bytes.size();) {
        const TLineSpan span = LineAt(bytes, start);
        const QByteArrayView line = QByteArrayView(bytes).sliced(start, span.End - start);
        const qsizetype from = start;
        start = span.Next;
        // Neither is kept, so a rewrite drops blank lines and puts today's header in place of an
        // older one.
        if (line.isEmpty() || IsRecordHeader(line))
            continue;
        const auto game = ParseRecordLine(line);
        // A game that scored nothing, or one beyond the fifth place, is no
        // fault of the file: the table rule leaves it out.
        if (game)
            file.Table.Add(*game);
        else
            file.Unreadable << bytes.sliced(from, span.Next - from);
    }
    return file;
}

QByteArray THighScoreFile::ToBytes() const
{
    QByteArray bytes = GameRecordHeader + LineEnd;
    for (int keys = MinKeyCount; keys <= MaxKeyCount; ++keys)
        for (const TGameRecord &game : Table.Best(keys))
            bytes += FormatRecordLine(game) + LineEnd;
    for (const QByteArray &line : Unreadable)
        bytes += line.endsWith('\n') || line.endsWith('\r') ? line : line + LineEnd;
    return bytes;
}
