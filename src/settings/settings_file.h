#pragma once

#include "settings/stored_settings.h"

#include <QByteArray>
#include <QFile>
#include <QString>

inline constexpr int MaxFontNameLength = 31;

// Paths are the system's bytes (see native_path.h); the QString forms are
// for names that are text anyway.

// Reads every entry; a missing or unreadable one keeps the value already in
// `values`. Out-of-range game settings and language are then repaired. A
// file that is there but cannot be read (a directory, a link loop, too
// large, no permission) is logged in one line with the reason, which is
// returned; the save then leaves it as it is. Empty when all went well.
// An empty path is no file: the values are kept. `given`, when asked for,
// says which of Left, Top, Width and Height were read.
QString LoadSettingsFile(const QByteArray &path, TStoredSettings &values, TBoundsGiven *given = nullptr);
inline QString LoadSettingsFile(const QString &path, TStoredSettings &values, TBoundsGiven *given = nullptr)
{
    return LoadSettingsFile(QFile::encodeName(path), values, given);
}

// Writes all entries in one replacement of the file. On failure the file is
// as it was, the reason is logged in one line, and `errorText` (when given)
// is the text to show: the path and the system's reason, or that the file
// could not be read and why. An empty path, where there is no folder for
// the file, fails without a line (the caller says it once).
bool SaveSettingsFile(const QByteArray &path, const TStoredSettings &values, QString *errorText);
inline bool SaveSettingsFile(const QString &path, const TStoredSettings &values, QString *errorText)
{
    return SaveSettingsFile(QFile::encodeName(path), values, errorText);
}

// The file beside the executable when it is there or could be created there,
// otherwise cantorel.ini in the user's configuration directory.
QByteArray SettingsFilePath(const QByteArray &executablePath, const QByteArray &userConfigDir);
