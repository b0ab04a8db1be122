#pragma once

#include <QString>
#include <QStringList>

// Qt ends the program with a fatal error and a core dump when it cannot open
// the display it was pointed at: a DISPLAY with no X server behind it, an X
// server that refuses us, a Wayland socket that is gone, a platform name
// that Qt does not have. From construction to End(), such a failure instead
// prints one line naming what was tried and ends the program with status 1.
// What Qt and the libraries under it say meanwhile is held back: dropped on
// that failure, passed on to stderr at End() otherwise.
class TDisplayGuard {
public:
    explicit TDisplayGuard(const QStringList &qtArguments);
    ~TDisplayGuard() { End(); }
    TDisplayGuard(const TDisplayGuard &) = delete;
    TDisplayGuard &operator=(const TDisplayGuard &) = delete;

    // The toolkit has started: later fatal errors are Qt's own again.
    void End();

private:
    bool FActive = false;
};

// What Qt will try to show the window on, as the failure's line names it
// ("the X display ':99'"), from Qt's options and the environment.
// `namedPlatform` is set when it is a platform plugin other than X11 or Wayland.
QString DisplayTried(const QStringList &qtArguments, bool *namedPlatform = nullptr);
