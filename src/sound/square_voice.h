#pragma once

#include <cstddef>

// A band-limited square wave with a short linear ramp at every start and
// stop. It only renders into buffers, so the sound device and the tests
// hear the same voice.
class TSquareVoice {
public:
    static constexpr float Level = 0.25f;         // peak amplitude, -12 dBFS
    static constexpr double RampSeconds = 0.0015; // long enough not to click

    explicit TSquareVoice(int sampleRate);

    // Starts a tone, or changes the pitch of a sounding one without a break
    // in the wave.
    void start(double hz);
    void stop();
    void render(float *out, std::size_t frames);

    bool silent() const { return gain == 0.0f && target == 0.0f; }
    int sampleRate() const { return rate; }
    int rampFrames() const { return ramp; }

private:
    int rate;
    int ramp;
    float gainStep;
    double phase = 0.0; // 0..1, rising edge at 0, falling edge at 0.5
    double step = 0.0;  // phase increment per frame; 0 when inaudible
    float gain = 0.0f;
    float target = 0.0f;
};
