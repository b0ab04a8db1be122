#pragma once

#include "settings/native_path.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// What the command line asks for. Every setting comes from the settings
// file; the options only print something and end, and Qt's own options
// (-platform, -display, -style …) go on to the toolkit.
struct TCommandLine {
    enum class TAction {
        Run,
        Help,
        Version,
        SettingsPath,
        Error
    };
    TAction Action = TAction::Run;
    // The help text, the version line, or the one-line error (each ends in '\n').
    QString Text;
    // Qt's own options, spelt as Qt reads them ("-platform", "xcb"); without
    // the program's name.
    QStringList QtArguments;
    // -platform or -display was given: the toolkit is told where to show.
    bool DisplayGiven = false;
};

// Reads the arguments as main() got them (through ArgumentText), the
// program's name first. Needs no application object, so it runs before
// anything touches a display. An argument named in the error line is shown
// as typed, on one line and cut to MaxShownArgument characters.
TCommandLine ParseCommandLine(const QStringList &arguments, const QString &version);

inline constexpr qsizetype MaxShownArgument = MaxShownValue;

// Arguments are the system's bytes and need not be UTF-8. As text, each byte
// that is not part of UTF-8 becomes one of U+DC80 … U+DCFF, which
// ArgumentBytes turns back into that byte and an error line shows as \xNN.
QString ArgumentText(QByteArrayView bytes);
QByteArray ArgumentBytes(const QString &text);
