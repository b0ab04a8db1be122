#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Puts `bytes` into the file at `path` (the system's own bytes), whole or not
// at all as far as the system allows: through a temporary file beside it and
// a rename, or, where the folder lets us create nothing but the file itself
// is writable, in place, synced before success is reported.
//
// Returns the empty text on success, otherwise the system's reason
// ("No space left on device").
QString ReplaceFileContent(const QByteArray &path, QByteArrayView bytes);
