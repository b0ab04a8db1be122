#pragma once

#include "settings/game_settings.h"

#include <QString>

#include <cstdint>

// Everything the settings file holds, without widgets: the window code fills
// it from its current state before loading and applies it afterwards.
struct TStoredSettings {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    QString FontName;
    int FontSize = 0;
    std::int32_t FontColor = 0;
    bool FontBold = false, FontItalic = false;
    bool Toolbar = true, Hints = true;
    TGameSettings Game = DefaultSettings;
    std::uint8_t Language = 0;

    friend bool operator==(const TStoredSettings &, const TStoredSettings &) = default;
};

inline constexpr int MaxFontNameLength = 31;

// Reads every entry; a missing or unreadable one keeps the value already in
// `values`. Out-of-range game settings and language are then repaired.
void LoadSettingsFile(const QString &path, TStoredSettings &values);

// Writes all entries in one atomic replacement of the file. On failure the
// file is as it was and `errorText` (when given) is the text to show.
bool SaveSettingsFile(const QString &path, const TStoredSettings &values, QString *errorText);

// The file beside the executable when it is there or could be created there,
// otherwise cantorel.ini in the user's configuration directory.
QString SettingsFilePath(const QString &executablePath, const QString &userConfigDir);
