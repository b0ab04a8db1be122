#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// File names on this system are bytes, not text: they need not be UTF-8.
// The settings code keeps them as bytes and turns them into text only to
// show them.

// The running program's own path, as the system has it; empty when unknown.
QByteArray ExecutablePath();

// A path for people to read, on one line: UTF-8 as text, control characters
// and bytes that are not UTF-8 as \xNN.
QString DisplayPath(QByteArrayView path);
