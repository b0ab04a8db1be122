#include "app/close_watchdog.h"

#include <csignal>
#include <unistd.h>

namespace {

constexpr unsigned BoundS = 2;
volatile std::sig_atomic_t teardownStatus = 0;

// Async-signal-safe: the settings are saved, nothing is left to flush.
void EndTeardown(int)
{
    ::_exit(teardownStatus);
}

} // namespace

void GuardSave()
{
    ::alarm(BoundS);
}

void GuardTeardown(int exitStatus)
{
    ::alarm(0); // the save is over
    teardownStatus = exitStatus;
    struct sigaction action = {};
    action.sa_handler = EndTeardown;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    ::alarm(BoundS);
}
