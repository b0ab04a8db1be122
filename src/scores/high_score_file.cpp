#include "scores/high_score_file.h"

#include "scores/score_file_read.h"
#include "settings/game_settings.h"

THighScoreFile THighScoreFile::Read(const QByteArray &path)
{
    THighScoreFile file;
    const TScoreFileBytes read = ReadScoreFile(path, MaxSize, false);
    file.Problem = read.Problem;
    for (const QByteArray &line : SplitLines(read.Bytes)) {
        if (line.isEmpty() || line == "\r" || line == GameRecordHeader || line == GameRecordHeader + QByteArray("\r"))
            continue;
        const auto game = ParseRecordLine(line);
        // A game that scored nothing, or one beyond the fifth place, is no
        // fault of the file: the table rule leaves it out.
        if (game)
            file.Table.Add(*game);
        else
            file.Unreadable << line;
    }
    return file;
}

QByteArray THighScoreFile::ToBytes() const
{
    QByteArray bytes = QByteArray(GameRecordHeader) + '\n';
    for (int keys = MinKeyCount; keys <= MaxKeyCount; ++keys)
        for (const TGameRecord &game : Table.Best(keys))
            bytes += FormatRecordLine(game) + '\n';
    for (const QByteArray &line : Unreadable)
        bytes += line + '\n';
    return bytes;
}
