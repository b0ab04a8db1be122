#include "settings/ini_file.h"

#include "settings/cp1252.h"
#include "settings/ini_integer.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool IsReadOnly(const QFileInfo &info)
{
    // Root may write anything; a file without any write bit still counts
    // as read-only, as the user meant it.
    constexpr QFile::Permissions anyWrite =
        QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return !info.isWritable() || !(info.permissions() & anyWrite);
}

} // namespace

TIniFile::TIniFile(const QString &fileName)
    : FFileName(fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists()) {
        // A dangling or looping link: where it points is not ours to create.
        if (info.isSymLink())
            FRefusal = QStringLiteral("is a link to nothing");
        return;
    }
    if (!info.isFile()) {
        FRefusal = QStringLiteral("is not a regular file");
        return;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        FRefusal = QStringLiteral("cannot be read: ") + file.errorString();
        return;
    }
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        FRefusal = QStringLiteral("cannot be read: ") + file.errorString();
        return;
    }
    if (bytes.size() > MaxFileSize) {
        FRefusal = QStringLiteral("is larger than 1 MiB");
        return;
    }
    FDocument = TIniDocument::Parse(bytes);
}

std::optional<QByteArray> TIniFile::RawValue(const QString &section, const QString &key) const
{
    std::optional<QByteArray> value = FDocument.Value(section, key);
    if (value && value->size() > MaxValueLength)
        value->truncate(MaxValueLength);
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
    FDocument.SetValue(section, key, StringToCp1252(value));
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
    if (!FRefusal.isEmpty()) {
        FError = FFileName + QStringLiteral(" ") + FRefusal;
        return false;
    }
    const QFileInfo info(FFileName);
    QString target = FFileName;
    if (info.exists()) {
        if (IsReadOnly(info)) {
            FError = FFileName + QStringLiteral(" is read-only");
            return false;
        }
        // Write the file a link points to, not a new file in the link's place.
        target = info.canonicalFilePath();
    }
    // Unbuffered: a buffered QSaveFile ignores a failed flush in commit()
    // (QTBUG-75077) and renames an empty file over the old one on a full disk.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        FError = file.errorString();
        return false;
    }
    const QByteArray bytes = FDocument.ToBytes();
    if (file.write(bytes) != bytes.size() || file.error() != QFileDevice::NoError) {
        FError = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        FError = file.errorString();
        return false;
    }
    return true;
}
