#include "app/application.h"

#include "app/close_on_signal.h"
#include "app/forms.h"
#include "app/main_window.h"
#include "sound/tone_device.h"

#include <QApplication>
#include <QIcon>
#include <QSessionManager>

int RunApplication(int argc, char *argv[])
{
    Q_INIT_RESOURCE(cantorel); // the pictures are compiled into the app library
    QApplication app(argc, argv);
    // The name keeps the settings in one place whatever the interface language.
    QApplication::setApplicationName(QStringLiteral("cantorel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.cantorel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/cantorel.svg")));

    // Opens on a thread of its own: the first paint never waits for the sound server.
    TToneDevice toneDevice;
    SetToneSink(&toneDevice);

    CreateForms();
    TCloseOnSignal closeOnSignal(MainWindow);
    // Log-off and shut-down ask the same question as the close box.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, MainWindow, [](QSessionManager &manager) {
        bool canClose = true;
        if (manager.allowsInteraction())
            MainWindow->FormCloseQuery(canClose);
        if (!canClose)
            manager.cancel();
    });
    MainWindow->show();
    const int result = app.exec();
    DestroyForms();
    SetToneSink(nullptr);
    return result;
}
