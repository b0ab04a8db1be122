#pragma once

#include <QByteArray>

// Where this program's settings file is, or would be created, as the system's
// bytes: beside the program when it is kept there, else in the user's
// configuration directory. Needs an application object with the program's
// name, no window.
QByteArray LocateSettingsFile();
