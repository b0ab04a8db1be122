/*
 * Keeps the game history as a text file with a header and one line per game, the newest last.
 * Append adds lines in place, while UpgradeHeader, Trim and Clear read the file, sort its lines
 * with Classify and write it anew through Replace. Lines that do not parse as games are counted
 * when reading and kept when rewriting. The functions that write return an empty string on
 * success, else the reason for the failure.
 */
#include "scores/game_history.h"

#include "scores/score_file_read.h"
#include "scores/score_file_write.h"
#include "settings/file_content.h"
#include "settings/line_end.h"

#include <QByteArrayList>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The shortest line a game can have: "2025-03-01 14:03:22,3,1,no,no,0\n".
constexpr qint64 ShortestLine = 32;

// The lines worth keeping, in order, each with its own line end; which of
// them are games; and the line end the file uses.
struct TLines {
    QByteArrayList Lines;
    // Runs parallel to Lines, one entry for each; GameCount is how many are true.
    std::vector<bool> IsGame;
    int GameCount = 0;
    QByteArray End;
};

TLines Classify(const QByteArray &bytes)
{
    TLines lines;
    lines.End = FirstLineEnd(bytes).toByteArray();
    for (qsizetype start = 0; start < bytes.size();) {
        const TLineSpan span = LineAt(bytes, start);
        const QByteArrayView line = QByteArrayView(bytes).sliced(start, span.End - start);
        const qsizetype from = start;
        start = span.Next;
        // Blank lines and headers are left out, because Replace writes a header of its own.
        if (line.isEmpty() || IsRecordHeader(line))
            continue;
        const bool game = ParseRecordLine(line).has_value();
        lines.Lines << bytes.sliced(from, span.Next - from);
        lines.IsGame.push_back(game);
        lines.GameCount += game ? 1 : 0;
    }
    return lines;
}

// Drops the first gamesToDrop games, which are the oldest. With game A, an unreadable line, then
// games B and C, dropping 2 leaves the header, the unreadable line and C.
QString Replace(const QByteArray &path, const TLines &lines, int gamesToDrop)
{
    QByteArray bytes = GameRecordHeader + lines.End;
    for (qsizetype i = 0; i < lines.Lines.size(); ++i) {
        if (lines.IsGame[std::size_t(i)] && gamesToDrop > 0) {
            --gamesToDrop;
            continue;
        }
        const QByteArray &line = lines.Lines[i];
        // Only a last line cut off without a line end needs one added; the others bring their own.
        bytes += line.endsWith('\n') || line.endsWith('\r') ? line : line + lines.End;
    }
    return ReplaceScoreFile(path, bytes);
}

} // namespace

TGameHistory TGameHistory::Read(const QByteArray &path)
{
    TGameHistory history;
    const TScoreFileBytes read = ReadScoreFile(path, MaxSize, true);
    history.Problem = read.Problem;
    history.Partial = read.Partial;
    const QByteArray &bytes = read.Bytes;
    // No game takes less than 32 bytes, so this is an upper bound: 3200 bytes give 101. The cap
    // keeps a large file from reserving memory for games that are dropped below.
    history.Games.reserve(std::size_t(std::min<qint64>(bytes.size() / ShortestLine + 1, HistoryLength * 2)));
    for (qsizetype start = 0; start < bytes.size();) {
        const TLineSpan span = LineAt(bytes, start);
        const QByteArrayView line(bytes.constData() + start, span.End - start);
        start = span.Next;
        if (line.isEmpty() || IsRecordHeader(line))
            continue;
        if (const auto game = ParseRecordLine(line))
            history.Games.push_back(*game);
        else
            ++history.UnreadableCount;
    }
    // New games are appended, so the ones to drop are at the front.
    if (history.Games.size() > std::size_t(HistoryLength))
        history.Games.erase(history.Games.begin(), history.Games.end() - HistoryLength);
    return history;
}

QString TGameHistory::Append(const QByteArray &path, const std::vector<TGameRecord> &games)
{
    if (games.empty())
        return {};
    // Read as well, to see how the file ends; a file we may only write is
    // appended to all the same.
    const int flags = O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK;
    // O_NONBLOCK keeps the open from hanging on a pipe; the check for a regular file then turns it
    // away.
    int fd = ::open(path.constData(), O_RDWR | flags, 0666);
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.constData(), O_WRONLY | flags, 0666);
    if (fd < 0)
        return SystemReason(errno);
    struct stat st {};
    // A failed fstat skips every step up to the close, and its reason is returned.
    int error = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (error == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        return QStringLiteral("Not a regular file");
    }
    // The line end the file uses: its first line's.
    QByteArray end = "\n";
    if (error == 0 && st.st_size > 0) {
        char start[256];
        const ssize_t n = ::pread(fd, start, sizeof start, 0);
        end = FirstLineEnd(QByteArrayView(start, std::max<ssize_t>(n, 0))).toByteArray();
    }
    QByteArray bytes;
    for (const TGameRecord &game : games)
        bytes += FormatRecordLine(game) + end;
    if (error == 0 && st.st_size == 0) {
        // A new or empty file gets its header in the same write as its first games.
        bytes.prepend(GameRecordHeader + end);
    } else if (error == 0) {
        // A line cut short by a crash must not swallow this one.
        char last = '\n';
        // A file ending in "no,0" gets a whole line end first; one ending in "\r" where lines end
        // in "\r\n" gets just the missing "\n". If the read fails, as on a write-only descriptor,
        // last stays "\n" and nothing is added.
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n' && last != '\r')
            bytes.prepend(end);
        else if (last == '\r' && end == "\r\n")
            bytes.prepend('\n');
    }
    // One write: whoever reads, now or after a kill, finds the line whole or not at all.
    if (error == 0)
        error = WriteAll(fd, bytes);
    // EINVAL means the file cannot be synced at all, as on some special file systems, so it does
    // not count as a failed write.
    if (error == 0 && ::fdatasync(fd) != 0 && errno != EINVAL)
        error = errno;
    // On Linux the descriptor is closed even when close reports EINTR.
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    return error == 0 ? QString() : SystemReason(error);
}

QString TGameHistory::UpgradeHeader(const QByteArray &path)
{
    // The first line alone tells, and costs one small read a game.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    // The size leaves out the terminating null. One byte more is read to see what follows the old
    // header.
    constexpr qsizetype oldSize = sizeof GameRecordHeaderWithoutRestarts - 1;
    char start[oldSize + 1];
    const ssize_t n = ::pread(fd, start, sizeof start, 0);
    ::close(fd);
    const QByteArrayView head(start, std::max<ssize_t>(n, 0));
    // The old header must be followed directly by a line end, so a longer header that begins with
    // the same text is left alone.
    if (head.size() <= oldSize || !head.startsWith(GameRecordHeaderWithoutRestarts)
        || (head[oldSize] != '\n' && head[oldSize] != '\r'))
        return {};
    const TScoreFileBytes read = ReadScoreFile(path, MaxSize, false);
    if (!read.Problem.isEmpty())
        return read.Problem + QStringLiteral(", its header kept as it is");
    // Dropping 0 games changes the header and keeps every game.
    return Replace(path, Classify(read.Bytes), 0);
}

QString TGameHistory::Trim(const QByteArray &path)
{
    struct stat st {};
    // A file smaller than this cannot hold more than HistoryLength games, so most calls can end
    // without reading it.
    if (::stat(path.constData(), &st) != 0 || st.st_size < HistoryLength * ShortestLine)
        return {};
    const TScoreFileBytes read = ReadScoreFile(path, MaxSize, false);
    if (!read.Problem.isEmpty())
        return read.Problem + QStringLiteral(", kept as it is");
    const TLines lines = Classify(read.Bytes);
    // Only games count towards the limit; unreadable lines neither use it up nor get trimmed.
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
    // Every game goes, but the header and the unreadable lines stay.
    return Replace(path, lines, lines.GameCount);
}
