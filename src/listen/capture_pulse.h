#pragma once

#include "listen/capture_link.h"

#include <memory>

// The microphone on a PulseAudio server (or PipeWire's PulseAudio service)
// through its client library: a record stream on the default source, read
// on a thread of its own.
std::unique_ptr<TCaptureBackend> MakePulseCapture(TCaptureLink &link);
