#pragma once

#include <string>

enum class TSoundBackend {
    Automatic,
    PipeWire,
    Pulse,
    None
};

struct TSoundBackendChoice {
    TSoundBackend Backend;
    std::string Line; // to log, once; empty: nothing to say
};

// The backend the device takes: native PipeWire when a PipeWire server
// answers, else the PulseAudio client (which also serves PipeWire's PulseAudio
// service, and says itself when no server answers). `forced` is the value of
// CANTOREL_SOUND (nullptr or empty: not set); a forced choice that cannot be
// had is silence, with the reason in `line`.
TSoundBackendChoice ChooseSoundBackend(const char *forced, bool pipewireAnswers);

// Whether a PipeWire server listens where the client library would connect
// (PIPEWIRE_REMOTE, PIPEWIRE_RUNTIME_DIR, XDG_RUNTIME_DIR). Never waits.
bool PipeWireServerAnswers();
