/*
 * Mounts a tmpfs over a directory for as long as the object lives, inside a mount namespace
 * private to the process. The constructor records any refusal in FFailure, which the destructor
 * and RemountReadOnly consult before touching the mount.
 */
#include "scratch_mount.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

QString PrivateNamespaceFailure()
{
    // A function-level static, so the process leaves the shared namespace once and later objects
    // reuse that outcome, success or failure.
    static const QString failure = [] {
        if (::geteuid() != 0)
            return QStringLiteral("mounting a scratch file system needs root");
        if (::unshare(CLONE_NEWNS) != 0)
            return QStringLiteral("no private mount namespace: ") + QString::fromLocal8Bit(std::strerror(errno));
        // Without this, new mounts could propagate back to the host's namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("cannot make mounts private: ") + QString::fromLocal8Bit(std::strerror(errno));
        return QString();
    }();
    return failure;
}

} // namespace

TScratchMount::TScratchMount(const QString &dir, const QString &options)
    : FDir(dir), FOptions(options)
{
    FFailure = PrivateNamespaceFailure();
    if (!FFailure.isEmpty())
        return;
    const QByteArray path = FDir.toLocal8Bit();
    const QByteArray opts = FOptions.toLocal8Bit();
    if (::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, opts.constData()) != 0)
        FFailure = QStringLiteral("mount -t tmpfs refused: ") + QString::fromLocal8Bit(std::strerror(errno));
}

TScratchMount::~TScratchMount()
{
    // Unmounts only what was mounted; MNT_DETACH succeeds even with files open.
    if (FFailure.isEmpty())
        ::umount2(FDir.toLocal8Bit().constData(), MNT_DETACH);
}

bool TScratchMount::RemountReadOnly()
{
    const QByteArray path = FDir.toLocal8Bit();
    const QByteArray opts = FOptions.toLocal8Bit();
    return FFailure.isEmpty()
           && ::mount("tmpfs", path.constData(), "tmpfs",
                      MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, opts.constData())
                  == 0;
}

bool RunningAsRoot() { return ::geteuid() == 0; }
