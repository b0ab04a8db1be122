#include "sound/piano_voice.h"

#include "client/fluidsynth_library.h"

#include <algorithm>
#include <cmath>

TPianoVoice::TPianoVoice(fluid_settings_t *settings, fluid_synth_t *synth, int sampleRate)
    : FSettings(settings)
    , FSynth(synth)
    , FRate(sampleRate)
{
    MeasureLeads();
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

// Each key struck once, while the piano is still the loader's: how long
// its SoundFont takes from the strike to being heard, so that the
// scheduler can strike it that much early.
void TPianoVoice::MeasureLeads()
{
    // 20 ms, past a piano's peak
    const int frames = std::clamp(FRate / 50 / BlockFrames, 1, MeasuredBlocks) * BlockFrames;
    float heard[MeasuredBlocks * BlockFrames];
    for (int key = 0; key < int(FLeads.size()); ++key) {
        Fs().synth_noteon(FSynth, Channel, key, Velocity);
        for (int at = 0; at < frames; at += BlockFrames) {
            NextBlock();
            std::copy(FBlock, FBlock + BlockFrames, heard + at);
        }
        Fs().synth_all_sounds_off(FSynth, -1);
        NextBlock();
        float peak = 0.0f;
        for (int i = 0; i < frames; ++i)
            peak = std::max(peak, std::fabs(heard[i]));
        const float *onset = std::find_if(heard, heard + frames, [&](float v) { return peak > 0.0f && std::fabs(v) >= OnsetPart * peak; });
        FLeads[std::size_t(key)] = std::uint16_t(onset < heard + frames ? onset - heard : 0);
    }
    FGiven = BlockFrames;
}

void TPianoVoice::NextBlock()
{
    // The synthesizer writes two channels; the stream has one.
    Fs().synth_write_float(FSynth, BlockFrames, FLeft, 0, 1, FRight, 0, 1);
    for (int i = 0; i < BlockFrames; ++i)
        FBlock[i] = 0.5f * (FLeft[i] + FRight[i]);
    FGiven = 0;
}

// FluidSynth takes a key down or up only at the start of its next block:
// the block under way is left, so that it comes on the frame it is asked at.
// What was left of it, rendered without the change, fades out under the
// fresh block if anything rang in it.
void TPianoVoice::BeginBlock()
{
    const bool ringing = Fs().synth_get_active_voice_count(FSynth) > 0;
    FFadeFrames = ringing ? BlockFrames - FGiven : 0;
    std::copy(FBlock + FGiven, FBlock + BlockFrames, FFading);
    FFaded = 0;
    FGiven = BlockFrames;
}

void TPianoVoice::Start(double hz)
{
    BeginBlock();
    if (FKey >= 0)
        Fs().synth_noteoff(FSynth, Channel, FKey);
    FKey = KeyFor(hz);
    if (FKey >= 0)
        Fs().synth_noteon(FSynth, Channel, FKey, Velocity);
}

void TPianoVoice::Stop()
{
    if (FKey < 0)
        return;
    BeginBlock();
    Fs().synth_noteoff(FSynth, Channel, FKey);
    FKey = -1;
}

void TPianoVoice::Render(float *out, std::size_t frames)
{
    for (std::size_t i = 0; i < frames; ++i) {
        if (FGiven == BlockFrames)
            NextBlock();
        float v = FBlock[FGiven++];
        if (FFaded < FFadeFrames) {
            const float w = float(FFaded + 1) / float(FFadeFrames + 1);
            v = w * v + (1.0f - w) * FFading[FFaded++];
        }
        out[i] = v;
    }
}

bool TPianoVoice::Silent() const
{
    return FKey < 0 && Fs().synth_get_active_voice_count(FSynth) == 0;
}

int TPianoVoice::Lead(double hz) const
{
    const int key = KeyFor(hz);
    return key >= 0 ? FLeads[std::size_t(key)] : 0;
}
