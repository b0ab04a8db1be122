#pragma once

#include <cstdint>

// Where tones go: the sound device, a recording for tests, or nowhere.
// Called from the UI thread only.
class ToneSink {
public:
    virtual ~ToneSink() = default;
    virtual void startTone(std::uint16_t hz) = 0; // hz is never 0 here
    virtual void stopTone() = 0;
};

// Route StartTone/StopTone to `sink` (nullptr: silence). Returns the previous sink.
// The sink is not owned.
ToneSink *SetToneSink(ToneSink *sink);

// Start, or change to, a continuous tone of `hz` hertz until StopTone.
// A frequency of 0 does nothing at all: a sounding tone keeps sounding.
void StartTone(std::uint16_t hz);

// Silence. Harmless when nothing sounds.
void StopTone();
