#pragma once

#include "sound/tone_backend.h"
#include "sound/tone_device.h"

#include <memory>

// The tone device on a PipeWire server, natively: a playback stream filled
// in the graph's data thread, placed by the graph's clock.
class TPipeWireToneBackend final : public TToneBackend {
public:
    explicit TPipeWireToneBackend(const TToneDevice::Options &options);
    ~TPipeWireToneBackend() override;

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
