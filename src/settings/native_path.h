#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// File names on this system are bytes, not text: they need not be UTF-8.
// The settings code keeps them as bytes and turns them into text only to
// show them.

// The running program's own path, as the system has it; empty when unknown.
QByteArray ExecutablePath();

// Bytes from outside (a path, an environment variable, an argument, what a
// library said) for people to read in a message, on one line: UTF-8 as
// text; control characters, C1 ones included, and bytes that are not UTF-8
// as \xNN. Longer than `maxCharacters`, it is cut short with "…", within
// that many characters and never inside an escape. A negative limit keeps
// it whole.
QString ShownValue(QByteArrayView bytes, qsizetype maxCharacters);

// Values in one-line messages are cut here: a name typed once, or set in
// the environment, is recognised by its start.
inline constexpr qsizetype MaxShownValue = 80;

// A path is shown whole: cut, it would no longer name the file, and the
// system keeps it within PATH_MAX.
inline QString DisplayPath(QByteArrayView path) { return ShownValue(path, -1); }
