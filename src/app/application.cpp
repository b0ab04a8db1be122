#include "app/application.h"

#include "app/close_on_signal.h"
#include "app/main_window.h"
#include "sound/tone_device.h"

#include <QApplication>
#include <QIcon>
#include <QSessionManager>

#include <cstdio>
#include <unistd.h>

namespace {

// Without this check the toolkit aborts with a core dump.
bool HasDisplay()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true; // chosen on purpose: the toolkit says what is wrong with it
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    std::fputs("cantorel: no display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is set\n",
               stderr);
    return false;
}

} // namespace

int RunApplication(int argc, char *argv[])
{
    if (!HasDisplay())
        return 1;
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
    // Neither a signal nor the session (Qt asks for the data only at log-off
    // and shut-down) has anyone to answer the write-error box. Should a save
    // hang on a dead file system, SIGALRM ends the program all the same.
    const auto closeUnattended = [&window] {
        ::alarm(2);
        window.CloseUnattended();
    };
    TCloseOnSignal closeOnSignal(closeUnattended);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [closeUnattended](QSessionManager &) { closeUnattended(); });
    window.show();
    int result = app.exec();
    if (result == 0)
        result = window.ExitStatus();
    SetToneSink(nullptr);
    return result;
}
