#pragma once

#include <QByteArray>
#include <QString>

// This program's folders in the user's home by the XDG base directory
// rules, as the system's bytes: $XDG_CONFIG_HOME/cantorel and
// $XDG_DATA_HOME/cantorel, where a variable that is not an absolute path is
// ignored and the default under the home is used. The home is HOME, or,
// when HOME is not an absolute path, the password database's. A folder is
// empty when there is no home to put it in: nothing is then kept there, and
// nothing ends up in the root folder.
struct TUserFolders {
    QByteArray Config;
    QByteArray Data;
};
TUserFolders UserFolders();

// Where this program's settings file is, or would be created, as the system's
// bytes: beside the program when it is kept there, else in the user's
// configuration folder; empty when there is neither. Needs an application
// object with the program's name, no window.
QByteArray LocateSettingsFile();

// Where the score files are (see ScoresFolder); empty when nowhere.
QByteArray LocateScoresFolder(const QByteArray &settingsPath);

// The one line for stderr when the settings or the scores (or both) have
// nowhere to be kept: what is missing and why, naming the variables to set.
QString NoPlaceLine(bool noSettings, bool noScores);
