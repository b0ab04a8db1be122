#pragma once

#include "sound/sndlib.h"

#include <chrono>
#include <memory>

// The tone sink of the running program: a square voice on the desktop's
// sound server. The device opens on a thread of its own, so constructing
// this never waits; tones asked for meanwhile are kept and play once it is
// open. Without a device the game plays on in silence, and a later tone
// tries again (at most once a second).
class TToneDevice : public ToneSink {
public:
    struct Options {
        int bufferFrames = 256;  // asked for; the server may give another size
        bool scheduled = true;   // place tones by their time stamps
        int delayFrames = -1;    // time stamp to output frame; -1: from the buffer
    };

    TToneDevice();
    explicit TToneDevice(const Options &options);
    ~TToneDevice() override;

    TToneDevice(const TToneDevice &) = delete;
    TToneDevice &operator=(const TToneDevice &) = delete;

    void startTone(std::uint16_t hz) override;
    void stopTone() override;

    // For tests and the benchmark.
    bool isOpen() const;
    bool waitUntilOpen(std::chrono::milliseconds timeout) const;
    int bufferFrames() const;  // as obtained; 0 while closed
    int delayFrames() const;   // from time stamp to output frame

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
