#include "ui/relabel.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

void RelabelWindow(QWidget *window)
{
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window, &change);
}

void RelabelWindows()
{
    // Owned windows (dialogs, menus, message boxes) hear it from their owner;
    // told again on their own they would relabel twice.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (!window->parentWidget())
            RelabelWindow(window);
}
