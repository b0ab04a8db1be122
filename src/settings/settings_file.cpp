#include "settings/settings_file.h"

#include "identity/app_identity.h"
#include "settings/ini_file.h"
#include "settings/native_path.h"

#include <QDir>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <variant>

namespace {

std::uint8_t LowByte(std::int32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

// A hand-edited file can hold anything; the game only copes with these.
void Repair(TStoredSettings &values)
{
    TGameSettings &game = values.Game;
    game.KeyCount = std::clamp(game.KeyCount, MinKeyCount, MaxKeyCount);
    game.Speed = std::clamp(game.Speed, MinSpeed, MaxSpeed);
    if (values.Language > 1)
        values.Language = 0;
    const TStoredSettings defaults;
    if (values.Voice < 0 || values.Voice > 2)
        values.Voice = defaults.Voice;
    if (values.Volume < 0 || values.Volume > 100)
        values.Volume = defaults.Volume;
}

template <class... T>
struct TOverload : T... {
    using T::operator()...;
};
template <class... T>
TOverload(T...) -> TOverload<T...>;

void Read(const TIniFile &ini, const TStoredEntry &entry, TStoredSettings &values)
{
    const QString section = entry.Section, key = entry.Key;
    std::visit(TOverload{
                   [&](TStoredEntry::TInteger at) { at(values) = ini.ReadInteger(section, key, at(values)); },
                   [&](TStoredEntry::TByte at) { at(values) = LowByte(ini.ReadInteger(section, key, at(values))); },
                   [&](TStoredEntry::TBoolean at) { at(values) = ini.ReadBool(section, key, at(values)); },
                   [&](TStoredEntry::TFaceName at) {
                       const QString name = ini.ReadString(section, key, at(values));
                       if (!name.isEmpty())
                           at(values) = name.left(MaxFontNameLength);
                   },
                   [&](TStoredEntry::TPath at) { at(values) = ini.ReadBytes(section, key, at(values)); },
               },
               entry.Field);
}

void Write(TIniFile &ini, const TStoredEntry &entry, TStoredSettings &values)
{
    const QString section = entry.Section, key = entry.Key;
    std::visit(TOverload{
                   [&](TStoredEntry::TInteger at) { ini.WriteInteger(section, key, at(values)); },
                   [&](TStoredEntry::TByte at) { ini.WriteInteger(section, key, at(values)); },
                   [&](TStoredEntry::TBoolean at) { ini.WriteBool(section, key, at(values)); },
                   [&](TStoredEntry::TFaceName at) { ini.WriteString(section, key, at(values)); },
                   [&](TStoredEntry::TPath at) { ini.WriteBytes(section, key, at(values)); },
               },
               entry.Field);
}

// An entry is there and readable when what is read does not depend on the
// default: a missing or unreadable one gives back whichever was passed.
bool Readable(const TIniFile &ini, const TStoredEntry &entry)
{
    const QString section = entry.Section, key = entry.Key;
    return ini.ReadInteger(section, key, 0) == ini.ReadInteger(section, key, 1);
}

} // namespace

QString LoadSettingsFile(const QByteArray &path, TStoredSettings &values, TBoundsGiven *given)
{
    if (path.isEmpty()) {
        Repair(values);
        return {};
    }
    const TIniFile ini(path);
    for (const TStoredEntry &entry : SettingsEntries::All) {
        Read(ini, entry, values);
        if (given && entry.Given)
            given->*entry.Given = Readable(ini, entry);
    }
    Repair(values);
    // Said at once: otherwise the first word of it would come at the close,
    // after a whole session of changes that cannot be kept.
    if (!ini.ReadError().isEmpty())
        std::fprintf(stderr, CANTOREL_LOG_PREFIX "unable to read %s: %s; the default settings are used, "
                                                 "and the file is left as it is\n",
                     qPrintable(DisplayPath(path)), qPrintable(ini.ReadError()));
    return ini.ReadError();
}

bool SaveSettingsFile(const QByteArray &path, const TStoredSettings &values, QString *errorText)
{
    // No folder to keep the file in: the start-up said so on stderr, once.
    if (path.isEmpty()) {
        if (errorText)
            *errorText = QStringLiteral("Unable to keep the settings: there is no folder for them\n"
                                        "Set HOME or XDG_CONFIG_HOME to an absolute path");
        return false;
    }
    // The user's configuration directory may not exist yet.
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0 && ::access(path.left(slash).constData(), F_OK) != 0)
        QDir().mkpath(QFile::decodeName(path.left(slash)));

    // All entries go into the text first and reach the disk in one
    // replacement: a failure leaves the previous file whole, never a mix.
    TIniFile ini(path);
    TStoredSettings copy = values; // the table's fields are writable places
    for (const TStoredEntry &entry : SettingsEntries::All)
        Write(ini, entry, copy);

    if (ini.UpdateFile())
        return true;
    const QString shown = DisplayPath(path);
    // One line on stderr, whatever the path holds. A file that could not be
    // read is kept, and the reason is the read's.
    const bool unread = !ini.ReadError().isEmpty();
    std::fprintf(stderr, CANTOREL_LOG_PREFIX "unable to write to %s%s: %s\n", qPrintable(shown),
                 unread ? ", as it could not be read" : "", qPrintable(ini.ErrorString()));
    if (errorText)
        *errorText = QStringLiteral("Unable to write to ") + shown + u'\n'
                     + (unread ? QStringLiteral("It could not be read: ") : QString()) + ini.ErrorString();
    return false;
}

QByteArray SettingsFilePath(const QByteArray &executablePath, const QByteArray &userConfigDir)
{
    const QByteArray fallback = userConfigDir + "/cantorel.ini";
    const qsizetype slash = executablePath.lastIndexOf('/');
    const QByteArray name = executablePath.mid(slash + 1);
    if (name.isEmpty())
        return fallback;
    const QByteArray dir = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/")
                                                                    : executablePath.left(slash);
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
