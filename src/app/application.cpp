#include "app/application.h"

#include "app/forms.h"
#include "app/main_window.h"

#include <QApplication>
#include <QIcon>

int RunApplication(int argc, char *argv[])
{
    Q_INIT_RESOURCE(cantorel); // the pictures are compiled into the app library
    QApplication app(argc, argv);
    // The name keeps the settings in one place whatever the interface language.
    QApplication::setApplicationName(QStringLiteral("cantorel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.cantorel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/cantorel.svg")));

    CreateForms();
    MainWindow->show();
    const int result = app.exec();
    DestroyForms();
    return result;
}
