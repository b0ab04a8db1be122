#include "ui/wait_cursor.h"

#include <QApplication>
#include <QCursor>

void BeginWait(Qt::CursorShape cursor)
{
    QApplication::setOverrideCursor(QCursor(cursor));
}

void EndWait()
{
    QApplication::restoreOverrideCursor();
}
