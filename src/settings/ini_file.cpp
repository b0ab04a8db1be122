#include "settings/ini_file.h"

#include "settings/cp1252.h"
#include "settings/ini_integer.h"

#include "settings/file_content.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why the file may not be written, or 0. Root may write anything; a file
// without any write bit still counts as read-only, as the user meant it.
int WriteRefusal(const QByteArray &path, const struct stat &st)
{
    if (::access(path.constData(), W_OK) != 0)
        return errno;
    return (st.st_mode & 0222) ? 0 : EACCES;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsQuoted(QByteArrayView v)
{
    return v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
}

// Quotes keep the blanks around a value, and a value's own quotes.
QByteArray Quoted(QByteArray bytes)
{
    if (!bytes.isEmpty() && (IsBlank(bytes.front()) || IsBlank(bytes.back()) || IsQuoted(bytes)))
        bytes = '"' + bytes + '"';
    return bytes;
}

} // namespace

TIniFile::TIniFile(const QString &fileName)
    : TIniFile(QFile::encodeName(fileName))
{
}

TIniFile::TIniFile(const QByteArray &fileName)
    : FFileName(fileName)
{
    struct stat st {};
    if (::stat(fileName.constData(), &st) != 0) {
        struct stat link {};
        // A dangling or looping link: where it points is not ours to create.
        const int error = errno;
        if (error == ELOOP)
            FReadError = SystemReason(error);
        else if (::lstat(fileName.constData(), &link) == 0)
            FReadError = QStringLiteral("A link to nothing");
        else if (error != ENOENT)
            FReadError = SystemReason(error);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        FReadError = S_ISDIR(st.st_mode) ? SystemReason(EISDIR) : QStringLiteral("Not a regular file");
        return;
    }
    const int fd = ::open(fileName.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        FReadError = SystemReason(errno);
        return;
    }
    // One byte more than the cap tells a file that is too large; the size
    // stat gives is only a hint, as the file may grow while we read.
    const qsizetype hint = std::min<qsizetype>(qsizetype(st.st_size), MaxFileSize) + 1;
    QByteArray bytes(hint, Qt::Uninitialized);
    qsizetype got = 0;
    int error = 0;
    while (got <= MaxFileSize) {
        if (got == bytes.size())
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, MaxFileSize + 1));
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : 0;
            break;
        }
        got += n;
    }
    ::close(fd);
    if (error != 0) {
        FReadError = SystemReason(error);
        return;
    }
    if (got > MaxFileSize) {
        FReadError = QStringLiteral("Larger than 1 MiB");
        return;
    }
    bytes.truncate(got);
    FDocument = TIniDocument::Parse(bytes);
}

std::optional<QByteArray> TIniFile::RawValue(const QString &section, const QString &key,
                                             qsizetype maxLength) const
{
    std::optional<QByteArray> value = FDocument.Value(section, key);
    // One pair of quotes around a value is not part of it.
    if (value && IsQuoted(*value))
        *value = value->sliced(1, value->size() - 2);
    if (value && value->size() > maxLength)
        value->truncate(maxLength);
    return value;
}

QString TIniFile::ReadString(const QString &section, const QString &key,
                             const QString &defaultValue) const
{
    const auto value = RawValue(section, key);
    return value ? Cp1252ToString(*value) : defaultValue;
}

std::int32_t TIniFile::ReadInteger(const QString &section, const QString &key,
                                   std::int32_t defaultValue) const
{
    const auto value = RawValue(section, key);
    return value ? ParseIniInteger(Cp1252ToString(*value), defaultValue) : defaultValue;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    QByteArray bytes = StringToCp1252(value);
    bytes.replace('\r', ' ').replace('\n', ' ');
    FDocument.SetValue(section, key, Quoted(bytes));
}

QByteArray TIniFile::ReadBytes(const QString &section, const QString &key, const QByteArray &defaultValue) const
{
    const auto value = RawValue(section, key, MaxPathLength + 1);
    return value && value->size() <= MaxPathLength ? *value : defaultValue;
}

void TIniFile::WriteBytes(const QString &section, const QString &key, const QByteArray &value)
{
    const bool oneLine = !value.contains('\r') && !value.contains('\n');
    FDocument.SetValue(section, key, oneLine ? Quoted(value) : QByteArray());
}

void TIniFile::WriteInteger(const QString &section, const QString &key, std::int32_t value)
{
    FDocument.SetValue(section, key, QByteArray::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    FDocument.SetValue(section, key, value ? "1" : "0");
}

bool TIniFile::UpdateFile()
{
    FError.clear();
    if (!FReadError.isEmpty()) {
        FError = FReadError;
        return false;
    }
    QByteArray target = FFileName;
    struct stat st {};
    if (::stat(FFileName.constData(), &st) == 0) {
        if (const int refusal = WriteRefusal(FFileName, st)) {
            FError = SystemReason(refusal);
            return false;
        }
        // Write the file a link points to, not a new file in the link's place.
        if (char *real = ::realpath(FFileName.constData(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    FError = ReplaceFileContent(target, FDocument.ToBytes());
    return FError.isEmpty();
}
