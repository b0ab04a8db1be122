#pragma once

#include <memory>

// Owners of a C library's handles: each is freed exactly once, by the
// function given, on every path.
template <auto Free>
struct TFreeWith {
    template <class T>
    void operator()(T *p) const { Free(p); }
};

template <class T, auto Free>
using THandle = std::unique_ptr<T, TFreeWith<Free>>;
