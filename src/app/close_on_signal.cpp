/*
 * Turns a termination signal into a callback on the event loop: the handler writes a byte to one
 * end of a socket pair, and the notifier on the other end reads it and runs the callback. The pair
 * is global because a signal handler receives no object.
 */
#include "app/close_on_signal.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};
constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

// Only async-signal-safe work here: hand the signal to the event loop.
void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}
} // namespace

TCloseOnSignal::TCloseOnSignal(std::function<void()> close)
    : FClose(std::move(close))
{
    // On failure no handler is installed, and the signals keep their previous action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    FNotifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] {
        char byte;
        [[maybe_unused]] const auto read = ::read(signalPipe[1], &byte, 1);
        FClose();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : Signals)
        ::sigaction(sig, &action, nullptr);
}

TCloseOnSignal::~TCloseOnSignal()
{
    // Restored before the descriptors close, so that a late signal cannot write to a closed or
    // reused one.
    for (int sig : Signals)
        ::signal(sig, SIG_DFL);
    for (int &fd : signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}
