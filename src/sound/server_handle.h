#pragma once

#include <memory>
#include <unistd.h>

// Owners of a sound server's client handles: each is freed exactly once, by
// the function given, on every path.
template <auto Free>
struct TFreeWith {
    template <class T>
    void operator()(T *p) const { Free(p); }
};

template <class T, auto Free>
using THandle = std::unique_ptr<T, TFreeWith<Free>>;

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
