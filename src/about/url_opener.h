#pragma once

#include <QUrl>
#include <functional>

// Hands an address to the desktop (mail program, browser). Returns whether
// the desktop took it.
bool OpenUrl(const QUrl &url);

// Tests replace the desktop with a handler that records the address; an empty
// handler restores the desktop. Returns the handler that was in place.
using TUrlOpener = std::function<bool(const QUrl &url)>;
TUrlOpener SetUrlOpener(TUrlOpener opener);
