#pragma once

#include "settings/ini_document.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// An INI file on disk, read once when the object is made and written back
// by UpdateFile. Reads never fail: whatever cannot be read gives the
// default. A file this class cannot keep whole (too large, unreadable, not
// a regular file) is never overwritten: ReadError says why, and UpdateFile
// fails with that reason.
//
// A symbolic link to a file is followed: the target is rewritten and the
// link stays a link. The path is the system's bytes, which need not be UTF-8.
class TIniFile {
public:
    static constexpr qint64 MaxFileSize = 1024 * 1024;
    static constexpr qsizetype MaxValueLength = 1023;

    explicit TIniFile(const QByteArray &fileName);
    explicit TIniFile(const QString &fileName);

    QString ReadString(const QString &section, const QString &key,
                       const QString &defaultValue) const;
    std::int32_t ReadInteger(const QString &section, const QString &key,
                             std::int32_t defaultValue) const;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;
    // A value as the file's bytes, not text (a path), whole up to
    // MaxPathLength; a longer one gives the default, as it would name
    // another file cut short.
    static constexpr qsizetype MaxPathLength = 4095;
    QByteArray ReadBytes(const QString &section, const QString &key, const QByteArray &defaultValue) const;

    // Writes change the file's text in memory; UpdateFile stores it. A string
    // with blanks at either end, or in quotes of its own, is written in
    // quotes, which reading takes off again.
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, std::int32_t value);
    void WriteBool(const QString &section, const QString &key, bool value);
    // Bytes as they are, quoted as WriteString quotes. A line break cannot
    // be kept on the value's line: such a value is written empty.
    void WriteBytes(const QString &section, const QString &key, const QByteArray &value);

    // Replaces the file by the new text through a temporary file in the same
    // directory and an atomic rename, so the old file or the new one is
    // there whatever happens; in place where the directory takes no new
    // file. False when the file could not be written.
    bool UpdateFile();

    // Why the last UpdateFile failed, in the system's words.
    const QString &ErrorString() const { return FError; }

    // Why the file there could not be read ("Permission denied"); empty when
    // it was read or there is none, which a save creates.
    const QString &ReadError() const { return FReadError; }

private:
    std::optional<QByteArray> RawValue(const QString &section, const QString &key,
                                       qsizetype maxLength = MaxValueLength) const;

    QByteArray FFileName;
    TIniDocument FDocument;
    QString FReadError; // set when the file must not be overwritten
    QString FError;
};
