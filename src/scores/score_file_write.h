#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Where a write to `path` goes: the file a symbolic link there points to,
// through a chain of links, even when that file is not there yet. A path
// that is no link is its own.
QByteArray FollowLinks(QByteArray path);

// ReplaceFileContent on the file the path leads to: a link stays a link,
// and the file it points to is replaced, through a temporary beside it.
QString ReplaceScoreFile(const QByteArray &path, QByteArrayView bytes);
