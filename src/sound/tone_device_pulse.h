#pragma once

#include "sound/tone_backend.h"
#include "sound/tone_device.h"

#include <memory>

// The tone device on a PulseAudio server (or PipeWire's PulseAudio service)
// through its client library, on a thread of its own.
class TPulseToneBackend final : public TToneBackend {
public:
    explicit TPulseToneBackend(const TToneDevice::Options &options);
    ~TPulseToneBackend() override;

    void post(std::uint16_t hz) override;
    bool isOpen() const override;
    bool waitUntilOpen(std::chrono::milliseconds timeout) const override;
    bool isStreaming() const override;
    int bufferFrames() const override;
    int requestFrames() const override;
    int delayFrames() const override;
    int streamsOpened() const override;
    int underruns() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
