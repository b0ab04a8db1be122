#include "scratch_mount.h"

#include "settings/native_path.h"

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace {

// Set for the test started again, to the namespace it was started from: a
// value left in the environment by anything else names the namespace the
// process is still in, and is not taken for a private one.
constexpr char KStartedFrom[] = "CANTOREL_TEST_STARTED_FROM_MOUNT_NAMESPACE";

QString &NamespaceFailure()
{
    static QString failure = QStringLiteral("the test entered no mount namespace of its own");
    return failure;
}

QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

QByteArray MountNamespace()
{
    char link[64];
    const ssize_t n = ::readlink("/proc/self/ns/mnt", link, sizeof link);
    return n > 0 && size_t(n) < sizeof link ? QByteArray(link, n) : QByteArray();
}

// The arguments the test was started with, as the system keeps them.
QList<QByteArray> CommandLine()
{
    QByteArray text;
    const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, n);
    ::close(fd);
    if (n < 0 || !text.endsWith('\0'))
        return {};
    text.chop(1);
    return text.split('\0');
}

} // namespace

void EnterScratchNamespace()
{
    QString &failure = NamespaceFailure();
    const QByteArray here = MountNamespace();
    const QByteArray from = qgetenv(KStartedFrom);
    if (!from.isEmpty()) {
        qunsetenv(KStartedFrom); // not for the processes the test starts
        if (from != here) {
            // Shared mounts would carry the scratch mounts back to the
            // namespace the test came from.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
                failure.clear();
            else if (errno == EINVAL) // a chroot of a plain folder, as pbuilder's
                failure = QStringLiteral("cannot make mounts private: the root is not a mount point");
            else
                failure = QStringLiteral("cannot make mounts private: ") + SystemError();
            return;
        }
    }
    if (::geteuid() != 0) {
        failure = QStringLiteral("mounting a scratch file system needs root");
        return;
    }
    const QByteArray self = ExecutablePath();
    const QList<QByteArray> arguments = CommandLine();
    if (self.isEmpty() || arguments.isEmpty() || here.isEmpty()) {
        failure = QStringLiteral("the test's own path, arguments or mount namespace are unknown");
        return;
    }
    if (::unshare(CLONE_NEWNS) != 0) {
        failure = QStringLiteral("no private mount namespace: ") + SystemError();
        return;
    }
    // A process keeps its program as the namespace it started in has it: in
    // a chroot, /proc/self/exe would then read as the path outside the root.
    // Started again from here, the whole test lives in the new namespace.
    qputenv(KStartedFrom, here);
    std::vector<char *> argv;
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    ::execv(self.constData(), argv.data());
    qFatal("cannot start %s again in its own mount namespace: %s", self.constData(), std::strerror(errno));
}

TScratchMount::TScratchMount(const QString &dir, const QString &options)
    : FDir(dir), FOptions(options)
{
    FFailure = NamespaceFailure();
    if (!FFailure.isEmpty())
        return;
    const QByteArray path = FDir.toLocal8Bit();
    const QByteArray opts = FOptions.toLocal8Bit();
    if (::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, opts.constData()) != 0)
        FFailure = QStringLiteral("mount -t tmpfs refused: ") + SystemError();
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
