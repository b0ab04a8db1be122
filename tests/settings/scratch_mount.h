#pragma once

#include <QString>

// A small tmpfs of its own for the failure paths that need a real full or
// read-only file system. Mounting needs root; the mount lives in a mount
// namespace private to the test process, so nothing is left behind even if
// the test dies.
class TScratchMount {
public:
    TScratchMount(const QString &dir, const QString &options);
    ~TScratchMount();
    TScratchMount(const TScratchMount &) = delete;
    TScratchMount &operator=(const TScratchMount &) = delete;

    // Empty when mounted; otherwise why not, for QSKIP.
    const QString &Failure() const { return FFailure; }

    bool RemountReadOnly();

private:
    QString FDir;
    QString FOptions;
    QString FFailure;
};

// Gives the test its private mount namespace: call it from the test's
// initMain(), before anything else runs. As root it moves the process into a
// new namespace and starts the test again there (exec does not return); as
// anyone else, or where the system refuses, it returns and every
// TScratchMount says why it could not mount.
void EnterScratchNamespace();

// Root ignores permission bits, so chmod cannot make a read-only place for it.
bool RunningAsRoot();
