#pragma once

#include <QDialog>
#include <QSize>
#include <utility>

// The program's fixed-size dialogs: a dialog frame that cannot be resized,
// the given client size, and the small dialog font.
void SetupDialogForm(QDialog *dialog, const char *name, QSize clientSize);

// Centres the dialog on its parent's screen (or its own, without a parent).
void CentreOnScreen(QDialog *dialog);

// Creates a control at its design place, named for tests and the accessibility tree.
template <typename W, typename... Args>
W *Place(QWidget *parent, const char *name, int left, int top, int width, int height, Args &&...args)
{
    auto *widget = new W(std::forward<Args>(args)..., parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}
