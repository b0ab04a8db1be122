#include "settings/settings_file.h"

#include "settings/ini_file.h"
#include "settings/native_path.h"

#include <QDir>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

const QString Position = QStringLiteral("Position");
const QString Font = QStringLiteral("Font");
const QString Options = QStringLiteral("Options");

std::uint8_t LowByte(std::int32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

// A hand-edited file can hold anything; the game only copes with these.
void Repair(TStoredSettings &values)
{
    TGameSettings &game = values.Game;
    game.KeyCount = std::clamp(game.KeyCount, MinKeyCount, MaxKeyCount);
    game.Speed = std::clamp(game.Speed, MinSpeed, MaxSpeed);
    if (values.Language > 1)
        values.Language = 0;
}

} // namespace

void LoadSettingsFile(const QByteArray &path, TStoredSettings &values)
{
    const TIniFile ini(path);
    values.Left = ini.ReadInteger(Position, QStringLiteral("Left"), values.Left);
    values.Top = ini.ReadInteger(Position, QStringLiteral("Top"), values.Top);
    values.Width = ini.ReadInteger(Position, QStringLiteral("Width"), values.Width);
    values.Height = ini.ReadInteger(Position, QStringLiteral("Height"), values.Height);

    const QString name = ini.ReadString(Font, QStringLiteral("Name"), values.FontName);
    if (!name.isEmpty())
        values.FontName = name.left(MaxFontNameLength);
    values.FontSize = ini.ReadInteger(Font, QStringLiteral("Size"), values.FontSize);
    values.FontColor = ini.ReadInteger(Font, QStringLiteral("Color"), values.FontColor);
    values.FontBold = ini.ReadBool(Font, QStringLiteral("Bold"), values.FontBold);
    values.FontItalic = ini.ReadBool(Font, QStringLiteral("Italic"), values.FontItalic);

    values.Toolbar = ini.ReadBool(Options, QStringLiteral("Toolbar"), values.Toolbar);
    values.Hints = ini.ReadBool(Options, QStringLiteral("Hints"), values.Hints);
    TGameSettings &game = values.Game;
    game.KeyCount = LowByte(ini.ReadInteger(Options, QStringLiteral("KeyCount"), game.KeyCount));
    game.FixedStart = ini.ReadBool(Options, QStringLiteral("FixedStart"), game.FixedStart);
    game.PlayTunes = ini.ReadBool(Options, QStringLiteral("PlayTunes"), game.PlayTunes);
    game.BlackKeys = ini.ReadBool(Options, QStringLiteral("BlackKeys"), game.BlackKeys);
    game.Speed = LowByte(ini.ReadInteger(Options, QStringLiteral("Speed"), game.Speed));
    values.Language = LowByte(ini.ReadInteger(Options, QStringLiteral("Language"), values.Language));

    Repair(values);
}

bool SaveSettingsFile(const QByteArray &path, const TStoredSettings &values, QString *errorText)
{
    // The user's configuration directory may not exist yet.
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0 && ::access(path.left(slash).constData(), F_OK) != 0)
        QDir().mkpath(QFile::decodeName(path.left(slash)));

    // All entries go into the text first and reach the disk in one
    // replacement: a failure leaves the previous file whole, never a mix.
    TIniFile ini(path);
    ini.WriteInteger(Position, QStringLiteral("Left"), values.Left);
    ini.WriteInteger(Position, QStringLiteral("Top"), values.Top);
    ini.WriteInteger(Position, QStringLiteral("Width"), values.Width);
    ini.WriteInteger(Position, QStringLiteral("Height"), values.Height);

    ini.WriteString(Font, QStringLiteral("Name"), values.FontName);
    ini.WriteInteger(Font, QStringLiteral("Size"), values.FontSize);
    ini.WriteInteger(Font, QStringLiteral("Color"), values.FontColor);
    ini.WriteBool(Font, QStringLiteral("Bold"), values.FontBold);
    ini.WriteBool(Font, QStringLiteral("Italic"), values.FontItalic);

    ini.WriteBool(Options, QStringLiteral("Toolbar"), values.Toolbar);
    ini.WriteBool(Options, QStringLiteral("Hints"), values.Hints);
    const TGameSettings &game = values.Game;
    ini.WriteInteger(Options, QStringLiteral("KeyCount"), game.KeyCount);
    ini.WriteBool(Options, QStringLiteral("FixedStart"), game.FixedStart);
    ini.WriteBool(Options, QStringLiteral("PlayTunes"), game.PlayTunes);
    ini.WriteBool(Options, QStringLiteral("BlackKeys"), game.BlackKeys);
    ini.WriteInteger(Options, QStringLiteral("Speed"), game.Speed);
    ini.WriteInteger(Options, QStringLiteral("Language"), values.Language);

    if (ini.UpdateFile())
        return true;
    const QString shown = DisplayPath(path);
    // One line on stderr, whatever the path holds.
    std::fprintf(stderr, "cantorel: unable to write to %s: %s\n", qPrintable(shown),
                 qPrintable(ini.ErrorString()));
    if (errorText)
        *errorText = QStringLiteral("Unable to write to ") + shown + u'\n' + ini.ErrorString();
    return false;
}

QByteArray SettingsFilePath(const QByteArray &executablePath, const QByteArray &userConfigDir)
{
    const QByteArray fallback = userConfigDir + "/cantorel.ini";
    const qsizetype slash = executablePath.lastIndexOf('/');
    const QByteArray name = executablePath.mid(slash + 1);
    if (name.isEmpty())
        return fallback;
    const QByteArray dir = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : executablePath.left(slash);
    // A leading dot starts a hidden name, not an extension.
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray base = dot > 0 ? name.left(dot) : name;
    const QByteArray beside = (dir == "/" ? QByteArray() : dir) + '/' + base + ".ini";

    struct stat st {};
    if (::lstat(beside.constData(), &st) == 0)
        return beside;
    const bool dirWritable = ::stat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && ::access(dir.constData(), W_OK) == 0;
    if (dirWritable || userConfigDir.isEmpty())
        return beside;
    return fallback;
}
