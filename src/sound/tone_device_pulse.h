#pragma once

#include "sound/tone_backend.h"
#include "sound/tone_device.h"

#include <memory>

// The tone device on a PulseAudio server (or PipeWire's PulseAudio service)
// through its client library, on a thread of its own.
std::unique_ptr<TToneBackend> MakePulseToneBackend(const TToneDevice::TOptions &options);
