#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

// Puts `bytes` into the file at `path` (the system's own bytes), whole or not
// at all as far as the system allows: through a temporary file beside it and
// a rename, or, where the folder lets us create nothing but the file itself
// is writable, in place, synced before success is reported.
//
// Returns the empty text on success, otherwise the system's reason
// ("No space left on device").
QString ReplaceFileContent(const QByteArray &path, QByteArrayView bytes);

// The temporary files ReplaceFileContent leaves beside `path` when it is
// stopped between making one and renaming it over the file: exactly
// "NAME.<1 to 7 of 0-9 a-z>.tmp". Whole paths; none when the folder cannot
// be listed.
QByteArrayList TemporariesBeside(const QByteArray &path);

// The system's words for an errno ("Permission denied").
QString SystemReason(int error);

// Writes every byte of `bytes` to `fd`, at `offset`, or at the file's own
// position when `offset` is negative (the end, for a file opened to
// append). Returns 0 or an errno; a write that takes nothing counts as a
// full disk.
int WriteAll(int fd, QByteArrayView bytes, off_t offset = -1);
