#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP call `close` on the event loop, so the settings
// are saved instead of lost. One instance per process.
class TCloseOnSignal : public QObject {
    Q_OBJECT
public:
    explicit TCloseOnSignal(std::function<void()> close);
    ~TCloseOnSignal() override;

private:
    std::function<void()> FClose;
    QSocketNotifier *FNotifier = nullptr;
};
