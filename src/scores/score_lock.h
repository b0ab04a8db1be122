#pragma once

#include <QByteArray>

// The lock that copies of the program take around each read, change and
// write of a folder's score files: an flock on a lock file beside them,
// which the system lets go of when a copy ends, even by a kill. The file
// itself stays; it holds nothing.
class TScoreLock {
public:
    static constexpr char FileName[] = "cantorel-scores.lock";
    // A rewrite of a full history takes milliseconds; a copy that holds the
    // lock this long is stuck, and a game's end must not hang on it.
    static constexpr int MaxWaitMs = 2000;

    // Waits up to `waitMs` for the lock of `folder`.
    TScoreLock(const QByteArray &folder, int waitMs);
    ~TScoreLock();
    TScoreLock(const TScoreLock &) = delete;
    TScoreLock &operator=(const TScoreLock &) = delete;

    // Another copy held it all the wait: leave the files alone. Where no
    // lock file can be made or locked (a folder only read, a file system
    // without locks) there is none to take, and this is false.
    bool Busy() const { return FBusy; }
    const QByteArray &Path() const { return FPath; }

private:
    QByteArray FPath;
    int FFd = -1;
    bool FBusy = false;
};
