#pragma once

#include <QString>

class QMessageBox;

// The width a window needs for its whole title on the window manager's title
// bar. The window manager's title font and buttons are out of Qt's sight, so
// this stands in for them: the desktop's title font, in bold as most themes
// draw titles, and room for a window icon and three frame buttons, each as
// wide as such a title bar is high, and a margin at either end.
int TitleBarWidth(const QString &title);

// Widens a message box, if need be, so that its title is whole.
void FitTitle(QMessageBox *box);
