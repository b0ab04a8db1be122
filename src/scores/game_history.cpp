/*
 * Keeps a file of finished games: reads it into records, adds a line at its end, and rewrites it
 * to shed the oldest games or all of them. Append writes only at the end, while Trim and Clear
 * load the file, sort its lines through Classify and hand the result to Replace. ParseRecordLine
 * decides what counts as a game; a line it refuses is counted by Read and passed on by Classify as
 * one to keep. Failures come back as text, which is empty on success.
 */
#include "scores/game_history.h"

#include "scores/score_file_read.h"
#include "settings/file_content.h"

#include <QByteArrayList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The shortest line a game can have: "2025-03-01 14:03:22,3,1,no,no,0\n".
constexpr qint64 ShortestLine = 32;

bool IsHeader(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line == GameRecordHeader;
}

bool IsBlank(QByteArrayView line)
{
    return line.isEmpty() || line == "\r";
}

// The lines worth keeping, in order, and which of them are games.
struct TLines {
    QByteArrayList Lines;
    std::vector<bool> IsGame;
    int GameCount = 0;
};

TLines Classify(const QByteArray &bytes)
{
    TLines lines;
    for (const QByteArray &line : SplitLines(bytes)) {
        // Replace writes a fresh header itself, so old headers are dropped wherever they stand, or
        // each rewrite would add one more.
        if (IsBlank(line) || IsHeader(line))
            continue;
        const bool game = ParseRecordLine(line).has_value();
        lines.Lines << line;
        lines.IsGame.push_back(game);
        lines.GameCount += game ? 1 : 0;
    }
    return lines;
}

QString Replace(const QByteArray &path, const TLines &lines, int gamesToDrop)
{
    QByteArray bytes = QByteArray(GameRecordHeader) + '\n';
    for (qsizetype i = 0; i < lines.Lines.size(); ++i) {
        // Only games use up the count, and the oldest come first. With the lines game A,
        // unreadable x, game B, game C and two to drop, x and C remain.
        if (lines.IsGame[std::size_t(i)] && gamesToDrop > 0) {
            --gamesToDrop;
            continue;
        }
        bytes += lines.Lines[i] + '\n';
    }
    return ReplaceFileContent(path, bytes);
}

} // namespace

TGameHistory TGameHistory::Read(const QByteArray &path)
{
    TGameHistory history;
    const TScoreFileBytes read = ReadScoreFile(path, MaxSize, true);
    history.Problem = read.Problem;
    history.Partial = read.Partial;
    const QByteArray &bytes = read.Bytes;
    // An upper guess from the shortest possible line, capped at 20000 records so that a large file
    // of junk does not reserve memory for games it lacks.
    history.Games.reserve(std::size_t(std::min<qint64>(bytes.size() / ShortestLine + 1, HistoryLength * 2)));
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        // A last line without LF still counts; start then lands one past the end and the loop
        // stops.
        if (end < 0)
            end = bytes.size();
        const QByteArrayView line(bytes.constData() + start, end - start);
        start = end + 1;
        if (IsBlank(line) || IsHeader(line))
            continue;
        if (const auto game = ParseRecordLine(line))
            history.Games.push_back(*game);
        else
            ++history.UnreadableCount;
    }
    if (history.Games.size() > std::size_t(HistoryLength))
        history.Games.erase(history.Games.begin(), history.Games.end() - HistoryLength);
    return history;
}

QString TGameHistory::Append(const QByteArray &path, const TGameRecord &game)
{
    // Read as well, to see how the file ends; a file we may only write is
    // appended to all the same.
    const int flags = O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK;
    int fd = ::open(path.constData(), O_RDWR | flags, 0666);
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.constData(), O_WRONLY | flags, 0666);
    if (fd < 0)
        return SystemReason(errno);
    struct stat st {};
    // A failed fstat skips the write and the sync below, but still reaches close.
    int error = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (error == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        return QStringLiteral("Not a regular file");
    }
    QByteArray bytes = FormatRecordLine(game) + '\n';
    if (error == 0 && st.st_size == 0) {
        bytes.prepend(QByteArray(GameRecordHeader) + '\n');
    } else if (error == 0) {
        // A line cut short by a crash must not swallow this one.
        char last = '\n';
        // On a write-only descriptor pread fails, last keeps its LF and no line end is put in
        // front.
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
            bytes.prepend('\n');
    }
    // One write: whoever reads, now or after a kill, finds the line whole or not at all.
    if (error == 0)
        error = WriteAll(fd, bytes);
    // EINVAL means that the file cannot be synced at all, not that the data was lost.
    if (error == 0 && ::fdatasync(fd) != 0 && errno != EINVAL)
        error = errno;
    // An earlier error is the one reported, so close may only set it when there is none.
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    return error == 0 ? QString() : SystemReason(error);
}

QString TGameHistory::Trim(const QByteArray &path)
{
    struct stat st {};
    // Below 10000 * 32 = 320000 bytes the file cannot hold more than HistoryLength games, so most
    // calls on a short history end here without reading it.
    if (::stat(path.constData(), &st) != 0 || st.st_size < HistoryLength * ShortestLine)
        return {};
    const TScoreFileBytes read = ReadScoreFile(path, MaxSize, false);
    if (!read.Problem.isEmpty())
        return read.Problem + QStringLiteral(", kept as it is");
    const TLines lines = Classify(read.Bytes);
    if (lines.GameCount <= HistoryLength)
        return {};
    return Replace(path, lines, lines.GameCount - HistoryLength);
}

QString TGameHistory::Clear(const QByteArray &path)
{
    // A file we cannot read is not ours to overwrite.
    const TScoreFileBytes read = ReadScoreFile(path, MaxSize, true);
    if (read.Missing)
        return {};
    if (!read.Problem.isEmpty())
        return read.Problem;
    const TLines lines = Classify(read.Bytes);
    return Replace(path, lines, lines.GameCount);
}
