#include "app/settings_location.h"

#include "settings/native_path.h"
#include "settings/settings_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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
} // namespace

QByteArray LocateSettingsFile()
{
    // Without an executable path the file is the one in the configuration directory.
    const QByteArray executable = RunsFromInstallFolder() ? QByteArray() : ExecutablePath();
    return SettingsFilePath(executable, QFile::encodeName(QStandardPaths::writableLocation(
                                            QStandardPaths::AppConfigLocation)));
}
