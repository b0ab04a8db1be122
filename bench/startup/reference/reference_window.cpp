/*
 * Builds a plain Qt Widgets window with a menu, toolbar, status bar and eight numbered buttons,
 * from Qt classes alone, and runs its event loop until the application quits.
 */
#include <QApplication>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>

int main(int argc, char *argv[])
{
    // Must exist before any widget; declared first, it also outlives the window on return.
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Reference"));
    QMenu *game = window.menuBar()->addMenu(QStringLiteral("&Game"));
    game->addAction(QStringLiteral("&Start"));
    game->addAction(QStringLiteral("E&xit"), &app, &QApplication::quit);
    QToolBar *tools = window.addToolBar(QStringLiteral("Tools"));
    tools->addAction(QStringLiteral("Exit"));
    tools->addAction(QStringLiteral("Help"));
    auto *keys = new QWidget(&window);
    auto *row = new QHBoxLayout(keys);
    for (int i = 1; i <= 8; ++i)
        row->addWidget(new QPushButton(QString::number(i), keys));
    // The window owns this widget from here on, so its destructor also deletes the layout and
    // buttons.
    window.setCentralWidget(keys);
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(498, 348);
    window.show();
    return app.exec();
}
