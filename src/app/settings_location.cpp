#include "app/settings_location.h"

#include "identity/app_identity.h"
#include "scores/score_folder.h"
#include "settings/native_path.h"
#include "settings/settings_file.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// The folder the program is installed in belongs to the system, even when
// root could write there: run from it, the program keeps its settings only
// in the user's configuration directory. That is the configured folder, or
// any folder with our desktop entry where the install puts it, as after
// cmake --install --prefix elsewhere.
bool RunsFromInstallFolder()
{
    const QString here = QCoreApplication::applicationDirPath();
    const QString installed = QFileInfo(QStringLiteral(CANTOREL_INSTALL_BINDIR)).canonicalFilePath();
    if (!installed.isEmpty() && QFileInfo(here).canonicalFilePath() == installed)
        return true;
    return QFileInfo(here + QStringLiteral("/" CANTOREL_DESKTOP_ENTRY_FROM_BINDIR)).isFile();
}

// The file is there, or its folder takes a new one.
bool CanBeKept(const QByteArray &path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0)
        return true;
    const QByteArray folder = path.left(path.lastIndexOf('/'));
    return ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(folder.constData(), W_OK) == 0;
}

QByteArray WithoutTrailingSlashes(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// A home is an absolute path, and not the root folder, which is what a
// user without one is often given.
bool IsHome(const QByteArray &path) { return path.startsWith('/') && path != "/"; }

// Started with HOME unset (env -i, a bare service), the user still has the
// home the system keeps for them, as a login shell would set it.
QByteArray PasswordHome()
{
    std::vector<char> buffer(16384);
    for (int guard = 0; guard < 8; ++guard) {
        passwd entry{};
        passwd *found = nullptr;
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE) {
            buffer.resize(buffer.size() * 4);
            continue;
        }
        return error == 0 && found && found->pw_dir ? WithoutTrailingSlashes(found->pw_dir) : QByteArray();
    }
    return {};
}

QByteArray Home()
{
    const QByteArray home = WithoutTrailingSlashes(qgetenv("HOME"));
    if (IsHome(home))
        return home;
    const QByteArray fallback = PasswordHome();
    return IsHome(fallback) ? fallback : QByteArray();
}

// The XDG rule: the variable when it is an absolute path, else the default
// under the home; a relative value would depend on the current folder.
QByteArray UserFolder(const char *variable, const char *underHome)
{
    const QByteArray value = WithoutTrailingSlashes(qgetenv(variable));
    if (value.startsWith('/'))
        return (value == "/" ? QByteArray() : value) + "/" CANTOREL_COMMAND;
    const QByteArray home = Home();
    return home.isEmpty() ? QByteArray() : home + underHome + "/" CANTOREL_COMMAND;
}

// Why the variable gave no folder, for the line.
QString Unused(const char *variable)
{
    const QByteArray value = qgetenv(variable);
    if (value.isEmpty())
        return QString::fromLatin1(variable) + QStringLiteral(" is not set");
    return QString::fromLatin1(variable) + QStringLiteral(" '") + ShownValue(value, MaxShownValue)
           + QStringLiteral("' is not an absolute path");
}

} // namespace

TUserFolders UserFolders()
{
    return {UserFolder("XDG_CONFIG_HOME", "/.config"), UserFolder("XDG_DATA_HOME", "/.local/share")};
}

QByteArray LocateSettingsFile()
{
    // Without an executable path the file is the one in the configuration directory.
    const QByteArray executable = RunsFromInstallFolder() ? QByteArray() : ExecutablePath();
    const QByteArray config = UserFolders().Config;
    if (config.isEmpty() && executable.isEmpty())
        return {};
    const QByteArray path = SettingsFilePath(executable, config);
    // With no configuration folder the file beside the program is named
    // even where it cannot be: that is no place to keep it either.
    if (config.isEmpty() && !CanBeKept(path))
        return {};
    return path;
}

QByteArray LocateScoresFolder(const QByteArray &settingsPath)
{
    const TUserFolders folders = UserFolders();
    return ScoresFolder(settingsPath, folders.Config, folders.Data);
}

QString NoPlaceLine(bool settings, bool scores)
{
    QStringList why;
    const QByteArray home = qgetenv("HOME");
    if (home.isEmpty())
        why << QStringLiteral("HOME is not set");
    else if (home.startsWith('/'))
        why << QStringLiteral("HOME is the root folder");
    else
        why << QStringLiteral("HOME '") + ShownValue(home, MaxShownValue) + QStringLiteral("' is not an absolute path");
    why << QStringLiteral("the password database gives no home for this user");
    if (settings)
        why << Unused("XDG_CONFIG_HOME");
    if (scores)
        why << Unused("XDG_DATA_HOME");
    const QString what = settings && scores ? QStringLiteral("settings and scores")
                         : settings         ? QStringLiteral("settings")
                                            : QStringLiteral("scores");
    const QString last = why.takeLast();
    return QStringLiteral(CANTOREL_LOG_PREFIX "nowhere to keep the %1: %2, and %3; this run's %1 are not kept\n")
        .arg(what, why.join(QStringLiteral(", ")), last);
}
