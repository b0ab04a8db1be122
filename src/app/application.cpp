#include "app/application.h"

#include "app/close_on_signal.h"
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

    // The main window makes its dialogs; closing it ends the program.
    TMainWindow window;
    TCloseOnSignal closeOnSignal(&window);
    // Log-off and shut-down ask the same question as the close box.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager &manager) {
        bool canClose = true;
        if (manager.allowsInteraction())
            window.FormCloseQuery(canClose);
        if (!canClose)
            manager.cancel();
    });
    window.show();
    const int result = app.exec();
    SetToneSink(nullptr);
    return result;
}
