#pragma once

#include <unistd.h>

// Owns a file descriptor: closed once, when this goes. -1: none.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int fd = -1)
        : FFd(fd) {}
    ~TFileDescriptor()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFileDescriptor(const TFileDescriptor &) = delete;
    TFileDescriptor &operator=(const TFileDescriptor &) = delete;
    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }

private:
    int FFd;
};
