#pragma once

#include "sound/sndlib.h"

#include <chrono>
#include <memory>

// The tone sink of the running program: a square voice on the desktop's
// sound server. Everything that talks to the server runs on a thread of its
// own, so constructing this and starting tones never waits; tones asked for
// while the server is still answering play once the stream is up. After a
// second of silence the stream closes (an open stream costs the server and
// us a wake-up per buffer) and the next tone opens it again within the
// constant delay. Without a server the game plays on in silence, and a
// later tone tries again (at most once a second).
class TToneDevice : public ToneSink {
public:
    struct Options {
        // Asked for; the server may give another size. Measured: 128 underruns
        // all the time, 256 and 512 now and then on a loaded machine, alike;
        // 256 keeps the delay near 8 ms. PipeWire gives 768 whatever we ask.
        int bufferFrames = 256;
        bool scheduled = true;   // place tones by their time stamps
        int delayFrames = -1;    // time stamp to output frame; -1: from the buffer
        int idleCloseMs = 1000;  // close the stream after this much silence; <0 never
        // Asked refill size; 0: half the buffer (the server's own choice, a
        // quarter, wakes us twice as often), -1: the server's choice.
        int refillFrames = 0;
    };

    TToneDevice();
    explicit TToneDevice(const Options &options);
    ~TToneDevice() override;

    TToneDevice(const TToneDevice &) = delete;
    TToneDevice &operator=(const TToneDevice &) = delete;

    void startTone(std::uint16_t hz) override;
    void stopTone() override;

    // For tests and the benchmark.
    bool isOpen() const;       // connected to a server that took a stream
    bool waitUntilOpen(std::chrono::milliseconds timeout) const;
    bool isStreaming() const;  // a stream is open (not closed for silence)
    int bufferFrames() const;  // as obtained; 0 without a server
    int requestFrames() const; // the server's refill size, as obtained
    int delayFrames() const;   // from time stamp to output frame
    int streamsOpened() const; // since construction
    int underruns() const;     // as reported by the server, since construction

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
