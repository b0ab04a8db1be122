#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

// SIGTERM, SIGINT and SIGHUP ask `window` to close, as its close box would,
// so the settings are saved instead of lost. One instance per process.
class TCloseOnSignal : public QObject {
    Q_OBJECT
public:
    explicit TCloseOnSignal(QWidget *window);
    ~TCloseOnSignal() override;

private:
    QWidget *FWindow;
    QSocketNotifier *FNotifier = nullptr;
};
