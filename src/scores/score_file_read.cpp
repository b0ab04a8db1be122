/*
 * Reads a score file into memory and splits text into lines. ReadScoreFile refuses what is no
 * regular file, works out from size and limit where to start, and has ReadAt fetch the bytes. A
 * missing file is told apart from a failure: it sets Missing and leaves Problem empty.
 */
#include "scores/score_file_read.h"

#include "settings/file_content.h"
#include "settings/line_end.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Up to `size` bytes from `offset`, or an errno.
int ReadAt(int fd, qint64 offset, qint64 size, QByteArray &bytes)
{
    bytes.resize(size);
    qint64 got = 0;
    // pread may give fewer bytes than asked for, so the loop goes on from where it stopped; 0
    // means the file has become shorter since its size was taken.
    while (got < size) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size_t(size - got), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return 0;
}

} // namespace

TScoreFileBytes ReadScoreFile(const QByteArray &path, qint64 limit, bool tailOfLarger)
{
    TScoreFileBytes result;
    // Without O_NONBLOCK, opening a named pipe that has no writer would wait here, before the
    // check for a regular file.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            result.Missing = true;
        else
            result.Problem = SystemReason(errno);
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result.Problem = S_ISDIR(st.st_mode) ? SystemReason(EISDIR) : QStringLiteral("Not a regular file");
        ::close(fd);
        return result;
    }
    qint64 offset = 0;
    if (st.st_size > limit) {
        if (!tailOfLarger) {
            result.Problem = QStringLiteral("Larger than %1 KiB").arg(limit / 1024);
            ::close(fd);
            return result;
        }
        // From one byte earlier: an LF there means the window starts with a whole line.
        offset = st.st_size - limit - 1;
        result.Partial = true;
    }
    const int error = ReadAt(fd, offset, st.st_size - offset, result.Bytes);
    ::close(fd);
    if (error != 0) {
        result.Bytes.clear();
        result.Problem = SystemReason(error);
        return result;
    }
    // Size 100 and limit 10 read from offset 89: if that byte is an LF, it alone is removed and 10
    // bytes stay.
    if (result.Partial) {
        // The first line may have begun before the window.
        result.Bytes.remove(0, LineAt(result.Bytes, 0).Next);
    }
    return result;
}

QByteArrayList SplitLines(QByteArrayView bytes)
{
    QByteArrayList lines;
    // A blank line gives an empty entry, but the end of the last line adds none after it.
    for (qsizetype start = 0; start < bytes.size();) {
        const TLineSpan line = LineAt(bytes, start);
        lines << bytes.sliced(start, line.End - start).toByteArray();
        start = line.Next;
    }
    return lines;
}
