#include "ui/wait_cursor.h"

#include <QApplication>
#include <QCursor>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {

// Whether each open BeginWait set a cursor, innermost last (UI thread only).
std::vector<bool> &Waits()
{
    static std::vector<bool> waits;
    return waits;
}

// A cursor shows only over a window on the screen. Before the first one is
// there (the settings read at start-up), the cursor would be read from the
// cursor theme's files for nobody to see: milliseconds of the start-up.
bool AnyWindowExposed()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWindow *window) { return window->isExposed(); });
}

} // namespace

void BeginWait(Qt::CursorShape cursor)
{
    const bool shown = AnyWindowExposed();
    if (shown)
        QApplication::setOverrideCursor(QCursor(cursor));
    Waits().push_back(shown);
}

void EndWait()
{
    if (Waits().empty())
        return;
    const bool shown = Waits().back();
    Waits().pop_back();
    if (shown)
        QApplication::restoreOverrideCursor();
}
