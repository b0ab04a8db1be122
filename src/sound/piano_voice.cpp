#include "sound/piano_voice.h"

#include "client/fluidsynth_library.h"

#include <algorithm>
#include <cmath>

TPianoVoice::TPianoVoice(fluid_settings_t *settings, fluid_synth_t *synth, int sampleRate)
    : FSettings(settings)
    , FSynth(synth)
    , FRate(sampleRate)
{
}

TPianoVoice::~TPianoVoice()
{
    Fs().delete_fluid_synth(FSynth);
    Fs().delete_fluid_settings(FSettings);
}

int TPianoVoice::KeyFor(double hz)
{
    if (!(hz > 0.0))
        return -1;
    const long key = std::lround(69.0 + 12.0 * std::log2(hz / 440.0));
    return key >= 0 && key <= 127 ? static_cast<int>(key) : -1;
}

void TPianoVoice::Start(double hz)
{
    Stop();
    FKey = KeyFor(hz);
    if (FKey >= 0)
        Fs().synth_noteon(FSynth, Channel, FKey, Velocity);
}

void TPianoVoice::Stop()
{
    if (FKey >= 0)
        Fs().synth_noteoff(FSynth, Channel, FKey);
    FKey = -1;
}

void TPianoVoice::Render(float *out, std::size_t frames)
{
    // The synthesizer writes two channels; the stream has one.
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(ChunkFrames, frames - done);
        Fs().synth_write_float(FSynth, static_cast<int>(n), FLeft, 0, 1, FRight, 0, 1);
        for (std::size_t i = 0; i < n; ++i)
            out[done + i] = 0.5f * (FLeft[i] + FRight[i]);
        done += n;
    }
}

bool TPianoVoice::Silent() const
{
    return FKey < 0 && Fs().synth_get_active_voice_count(FSynth) == 0;
}
