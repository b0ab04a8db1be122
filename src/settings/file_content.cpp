/*
 * Replaces a file's bytes by filling a new file next to it and renaming that over the old one.
 * ReplaceFileContent looks up the old file's mode, CreateBeside makes the temporary, and
 * ThroughTemporary fills, syncs and renames it; InPlace overwrites the file itself only when no
 * temporary could be made. The helpers hand errno values up, and SystemReason turns them into text
 * at the end. TemporariesBeside recognises leftovers by the name CreateBeside builds, so the two
 * must change together.
 */
#include "settings/file_content.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A short write only moves `done` on: if 4 of 10 bytes are taken, the next turn writes 6, at
// offset + 4.
int WriteAll(int fd, QByteArrayView bytes, off_t offset)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const auto size = size_t(bytes.size() - done);
        const ssize_t n = offset < 0 ? ::write(fd, bytes.data() + done, size)
                                     : ::pwrite(fd, bytes.data() + done, size, offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // Without this, a write that takes nothing would be repeated forever.
        if (n == 0)
            return ENOSPC;
        done += n;
    }
    return 0;
}

namespace {

int SyncAndClose(int fd)
{
    int error = ::fsync(fd) == 0 ? 0 : errno;
    // The first error is the one reported. EINTR is let pass: fsync has already answered for the
    // data, and a second close could hit a descriptor reused elsewhere.
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    return error;
}

// "a.csv" gives ".", "/a.csv" gives "/" and "/x/a.csv" gives "/x".
QByteArray Folder(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

constexpr char TemporaryEnd[] = ".tmp";

// A 32-bit number in base 36: at most seven of 0-9 and a-z.
QByteArray TemporaryMark()
{
    return QByteArray::number(QRandomGenerator::global()->generate(), 36);
}

bool IsTemporaryMark(QByteArrayView mark)
{
    // 36^6 is less than 2^32 and 36^7 is more, hence seven digits at most.
    if (mark.isEmpty() || mark.size() > 7)
        return false;
    return std::all_of(mark.begin(), mark.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

// The temporary file's descriptor, or -1 with errno set.
int CreateBeside(const QByteArray &path, QByteArray &tempPath)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = path + '.' + TemporaryMark() + TemporaryEnd;
        // 0666: a new file gets the usual mode the umask allows.
        const int fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL refuses a name already taken, and only that is worth another mark; other errors
        // return at once.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Takes over `fd` and closes it on every path; after a failure the temporary is removed too.
int ThroughTemporary(int fd, const QByteArray &tempPath, const QByteArray &path,
                     const struct stat *old, QByteArrayView bytes)
{
    int error = 0;
    // The renamed file replaces the old one, mode included, so the old mode is copied first.
    if (old && ::fchmod(fd, old->st_mode & 07777) != 0)
        error = errno;
    if (error == 0)
        error = WriteAll(fd, bytes, 0);
    // Synced before the rename, so that the name never moves to bytes still waiting to be written.
    const int closed = SyncAndClose(fd);
    if (error == 0)
        error = closed;
    if (error == 0 && ::rename(tempPath.constData(), path.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(tempPath.constData());
        return error;
    }
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(Folder(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}

int InPlace(const QByteArray &path, QByteArrayView bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // Claim the space first: a full disk then refuses before any old byte goes.
    int error = 0;
    // posix_fallocate returns its error instead of setting errno, and refuses a length of 0, hence
    // the 1. Errors other than ENOSPC do not stop the write.
    if (::posix_fallocate(fd, 0, off_t(std::max<qsizetype>(bytes.size(), 1))) == ENOSPC)
        error = ENOSPC;
    if (error == 0)
        error = WriteAll(fd, bytes, 0);
    // Cut last: 60 bytes written over 100 would otherwise keep 40 old ones at the end.
    if (error == 0 && ::ftruncate(fd, off_t(bytes.size())) != 0)
        error = errno;
    const int closed = SyncAndClose(fd);
    return error != 0 ? error : closed;
}

} // namespace

QString ReplaceFileContent(const QByteArray &path, QByteArrayView bytes)
{
    struct stat old {};
    const bool exists = ::stat(path.constData(), &old) == 0;
    QByteArray tempPath;
    const int fd = CreateBeside(path, tempPath);
    if (fd >= 0) {
        const int error = ThroughTemporary(fd, tempPath, path, exists ? &old : nullptr, bytes);
        return error == 0 ? QString() : SystemReason(error);
    }
    const int createError = errno;
    if (!exists)
        return SystemReason(createError);
    const int error = InPlace(path, bytes);
    return error == 0 ? QString() : SystemReason(error);
}

QByteArrayList TemporariesBeside(const QByteArray &path)
{
    const QByteArray folder = Folder(path);
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1) + '.';
    QByteArrayList found;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return found;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView candidate(entry->d_name);
        // For "a.csv" the name is "a.csv.", 6 long; "a.csv.k3.tmp" is 12 long, so `end` is 8 and
        // the mark is "k3". An `end` of 6 or less leaves no mark, and the test for it also guards
        // the slice.
        const qsizetype end = candidate.size() - qsizetype(sizeof TemporaryEnd - 1);
        if (end > name.size() && candidate.startsWith(name) && candidate.endsWith(TemporaryEnd)
            && IsTemporaryMark(candidate.sliced(name.size(), end - name.size())))
            found << (folder == "/" ? QByteArray() : folder) + '/' + candidate.toByteArray();
    }
    ::closedir(dir);
    return found;
}
