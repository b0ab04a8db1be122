/*
 * Shows the main window and runs Qt's event loop.
 */
#include "app/main_window.h"
#include <QApplication>
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Widgets need a living QApplication, so app comes first.
    TMainWindow w;
    w.show();
    return app.exec();
}
