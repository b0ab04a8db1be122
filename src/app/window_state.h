#pragma once

#include "settings/settings_file.h"

#include <QByteArray>

class QWidget;
class TFontDialog;
class TWindowFrame;

// The window's state in the settings file: read once at first show, written
// on every close request. The saved options that have no widget of their
// own to keep them (the view options, MIDI input and the like) live here in
// the stored record itself, so that an option is its field and its entry in
// the file and nothing between; the bounds, the font, the game settings and
// the language are taken from where they live when the file is written.
class TWindowState {
public:
    // The path is the system's bytes.
    TWindowState(const QByteArray &path, TWindowFrame &frame, TFontDialog &fontDialog);

    const QByteArray &Path() const { return FPath; }
    TStoredSettings &Options() { return FOptions; }
    const TStoredSettings &Options() const { return FOptions; }

    // Reads the file into the frame's bounds, the font dialog's font,
    // Settings, Language and the options; what it lacks stays as it is.
    void Load();
    // Writes the file. After a failed write the user decides whether the
    // window closes (true) or stays; unattended, it closes and the exit
    // status says so.
    bool Save(QWidget *asker);

    // A close that nobody answers: a failed save does not ask.
    void SetUnattended() { FUnattended = true; }
    int ExitStatus() const { return FExitStatus; }

private:
    TStoredSettings Current() const;

    const QByteArray FPath;
    TWindowFrame &FFrame;
    TFontDialog &FFontDialog;
    TStoredSettings FOptions;
    bool FUnattended = false;
    int FExitStatus = 0;
};
