#include "app/application.h"

#include "app/bundled_icon.h"
#include "app/close_on_signal.h"
#include "app/close_watchdog.h"
#include "app/command_line.h"
#include "app/display_guard.h"
#include "app/main_window.h"
#include "app/settings_location.h"
#include "identity/app_identity.h"
#include "sound/tone_device.h"

#include <QApplication>
#include <QIcon>
#include <QSessionManager>

#include <cstdio>
#include <vector>

namespace {

// Nothing to try at all. A display that is named but cannot be opened is
// found by the guard around the toolkit's start.
bool HasDisplay(const TCommandLine &commandLine)
{
    if (commandLine.DisplayGiven || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    std::fputs(CANTOREL_LOG_PREFIX "no display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is set\n",
               stderr);
    return false;
}

void Print(const QString &text, std::FILE *stream)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// The path as the system's bytes: what a script gets is the file's name.
int PrintSettingsPath(int argc, char *argv[])
{
    QCoreApplication app(argc, argv); // no display needed to find the folders
    QCoreApplication::setApplicationName(QStringLiteral(CANTOREL_COMMAND));
    const QByteArray path = LocateSettingsFile();
    if (path.isEmpty()) {
        Print(NoPlaceLine(true, false), stderr);
        return 1;
    }
    const QByteArray line = path + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    return 0;
}

} // namespace

int RunApplication(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << ArgumentText(argv[i]);
    const TCommandLine commandLine = ParseCommandLine(arguments, QStringLiteral(CANTOREL_VERSION));
    switch (commandLine.Action) {
    case TCommandLine::TAction::Help:
    case TCommandLine::TAction::Version:
        Print(commandLine.Text, stdout);
        return 0;
    case TCommandLine::TAction::Error:
        Print(commandLine.Text, stderr);
        return 2;
    case TCommandLine::TAction::SettingsPath:
        return PrintSettingsPath(argc, argv);
    case TCommandLine::TAction::Run:
        break;
    }

    if (!HasDisplay(commandLine))
        return 1;
    // The toolkit gets its own options as the parser read them, in the bytes
    // they were typed in; the program's name stays the bytes it was started with.
    std::vector<QByteArray> qtArguments;
    for (const QString &argument : commandLine.QtArguments)
        qtArguments.push_back(ArgumentBytes(argument));
    static char fallbackName[] = CANTOREL_COMMAND; // started with an empty argv
    std::vector<char *> qtArgv{argc > 0 ? argv[0] : fallbackName};
    for (QByteArray &argument : qtArguments)
        qtArgv.push_back(argument.data());
    qtArgv.push_back(nullptr);
    int qtArgc = int(qtArgv.size()) - 1;
    TDisplayGuard displayGuard(commandLine.QtArguments);
    QApplication app(qtArgc, qtArgv.data());
    displayGuard.End();
    // The name keeps the settings in one place whatever the interface language.
    QApplication::setApplicationName(QStringLiteral(CANTOREL_COMMAND));
    QGuiApplication::setDesktopFileName(QStringLiteral(CANTOREL_APP_ID));
    QApplication::setWindowIcon(BundledIcon("cantorel", {{16, 16}, {32, 32}, {48, 48}, {64, 64}}));

    // Opens on a thread of its own: the first paint never waits for the sound server.
    TToneDevice toneDevice;

    // Said once, now: each close would otherwise be the first word of it.
    const QByteArray settingsPath = LocateSettingsFile();
    const bool noSettings = settingsPath.isEmpty(), noScores = LocateScoresFolder(settingsPath).isEmpty();
    if (noSettings || noScores)
        Print(NoPlaceLine(noSettings, noScores), stderr);

    // The main window makes its dialogs; closing it ends the program.
    TMainWindow window(settingsPath, &toneDevice);
    // Neither a signal nor the session (Qt asks for the data only at log-off
    // and shut-down) has anyone to answer the write-error box.
    const auto closeUnattended = [&window] {
        GuardSave();
        window.CloseUnattended();
    };
    TCloseOnSignal closeOnSignal(closeUnattended);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [closeUnattended](QSessionManager &) { closeUnattended(); });
    window.show();
    int result = app.exec();
    if (result == 0)
        result = window.ExitStatus();
    // The window saved its settings as it closed; what is left is letting go.
    GuardTeardown(result);
    return result;
}
