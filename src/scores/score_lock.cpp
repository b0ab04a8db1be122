#include "scores/score_lock.h"

#include <QElapsedTimer>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TScoreLock::TScoreLock(const QByteArray &folder, int waitMs)
    : FPath(folder + '/' + FileName)
{
    if (folder.isEmpty())
        return;
    FFd = ::open(FPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // A lock file we may only read locks as well.
    if (FFd < 0)
        FFd = ::open(FPath.constData(), O_RDONLY | O_CLOEXEC);
    if (FFd < 0)
        return;
    // flock has no timeout of its own; a blocking one would also hang on
    // a copy that is stuck.
    QElapsedTimer waited;
    waited.start();
    int error = 0;
    for (;;) {
        if (::flock(FFd, LOCK_EX | LOCK_NB) == 0)
            return;
        error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK || waited.elapsed() >= waitMs)
            break;
        const timespec pause{0, 1'000'000};
        ::nanosleep(&pause, nullptr);
    }
    FBusy = error == EWOULDBLOCK;
    ::close(FFd);
    FFd = -1;
}

TScoreLock::~TScoreLock()
{
    // Closing the last descriptor lets go of the lock.
    if (FFd >= 0)
        ::close(FFd);
}
