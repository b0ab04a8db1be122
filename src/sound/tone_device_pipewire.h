#pragma once

#include "sound/tone_backend.h"
#include "sound/tone_device.h"

#include <memory>

// The tone device on a PipeWire server, natively: a playback stream filled
// in the graph's data thread, placed by the graph's clock.
std::unique_ptr<TToneBackend> MakePipeWireToneBackend(const TToneDevice::TOptions &options);
