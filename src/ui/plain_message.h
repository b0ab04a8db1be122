#pragma once

#include <QString>
#include <functional>
#include <utility>

class QWidget;

// A plain message of the program: modal, the text, one OK button, no icon,
// the application title (text 1) as caption.
void ShowPlainMessage(QWidget *parent, const QString &text);

// Tests replace the modal box with a handler that records the text; an empty
// handler restores the box. Returns the handler that was in place.
using TPlainMessageHandler = std::function<void(QWidget *parent, const QString &text)>;
TPlainMessageHandler SetPlainMessageHandler(TPlainMessageHandler handler);
