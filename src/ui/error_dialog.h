#pragma once

#include <QString>
#include <functional>

class QWidget;

// The error box: caption "Error", an error icon, the text, OK (Enter) and
// Cancel (Esc). True when the user chose OK; Cancel and any other way of
// dismissing it answer false.
bool AskErrorOkCancel(QWidget *parent, const QString &text);

// Tests answer the box instead of a user; an empty handler restores the box.
using TErrorDialogHandler = std::function<bool(QWidget *parent, const QString &text)>;
TErrorDialogHandler SetErrorDialogHandler(TErrorDialogHandler handler);
