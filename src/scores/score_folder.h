#pragma once

#include <QByteArray>

// Where the score files live: beside a settings file that is kept anywhere
// but the user's configuration folder (beside a portable program, or a file
// a test points at), otherwise in the user's data folder,
// $XDG_DATA_HOME/cantorel. Paths are the system's bytes; empty when the
// data folder is called for and there is none.
QByteArray ScoresFolder(const QByteArray &settingsPath, const QByteArray &userConfigDir,
                        const QByteArray &userDataDir);
