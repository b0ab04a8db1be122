#pragma once

#include "listen/capture_link.h"

#include <memory>

// The microphone on a PipeWire server, natively: a capture stream linked by
// the session manager to the default source, read in the graph's data thread.
std::unique_ptr<TCaptureBackend> MakePipeWireCapture(TCaptureLink &link);
