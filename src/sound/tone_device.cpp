/*
 * Picks a sound server once, at construction, and hands tones and wishes on to its backend.
 * Without a backend they are dropped. Voice, volume and SoundFont bypass it, going to the voice
 * choice the stream renders with and the piano supply.
 */
#include "sound/tone_device.h"

#include "sound/tone_backend.h"
#include "sound/tone_device_pipewire.h"
#include "sound/tone_device_pulse.h"

#include <cstdio>
#include <cstdlib>

namespace {

// A named backend is taken as it is: neither the environment nor PipeWire is asked, and nothing is
// printed.
TSoundBackend Choose(TSoundBackend asked)
{
    if (asked != TSoundBackend::Automatic)
        return asked;
    const TSoundBackendChoice choice = ChooseSoundBackend(std::getenv("CANTOREL_SOUND"), PipeWireServerAnswers());
    if (!choice.Line.empty())
        std::fprintf(stderr, "%s\n", choice.Line.c_str());
    return choice.Backend;
}

} // namespace

TToneDevice::TToneDevice()
    : TToneDevice(TOptions{})
{
}

TToneDevice::TToneDevice(const TOptions &options)
    : FPiano(FVoices, tone_backend::SampleRate)
    , FTaken(Choose(options.Backend))
{
    TOptions own = options;
    own.Voices = &FVoices;
    if (FTaken == TSoundBackend::PipeWire)
        FBackend = MakePipeWireToneBackend(own);
    else if (FTaken == TSoundBackend::Pulse)
        FBackend = MakePulseToneBackend(own);
}

// Defined here, where TToneBackend is a complete type, as the unique_ptr needs to delete it.
TToneDevice::~TToneDevice() = default;

void TToneDevice::StartTone(std::uint16_t hz)
{
    StartToneAt(hz, tone_backend::SteadyNs());
}

void TToneDevice::StopTone()
{
    StopToneAt(tone_backend::SteadyNs());
}

void TToneDevice::StartToneAt(std::uint16_t hz, std::int64_t atNs)
{
    // Post() takes 0 as a stop, so a start at 0 Hz is dropped and a sounding tone goes on.
    if (hz != 0 && FBackend)
        FBackend->Post(hz, atNs);
}

void TToneDevice::StopToneAt(std::int64_t atNs)
{
    if (FBackend)
        FBackend->Post(0, atNs);
}

void TToneDevice::ExpectNotes(bool expected)
{
    if (FBackend)
        FBackend->ExpectNotes(expected);
}

void TToneDevice::SetAttended(bool attended)
{
    if (FBackend)
        FBackend->SetAttended(attended);
}

void TToneDevice::SetVoice(TVoiceKind voice)
{
    FVoice = voice;
    FVoices.SetKind(voice);
    // Loaded on first use: a player of the other voices never maps the
    // synthesizer nor reads a SoundFont.
    if (voice == TVoiceKind::Piano)
        FPiano.Want(FSoundFont);
}

void TToneDevice::SetVolume(int percent)
{
    FVoices.SetVolume(percent);
}

void TToneDevice::SetSoundFont(const std::string &path)
{
    FSoundFont = path;
    // With another voice the path is only kept; SetVoice() asks for it once the piano is chosen.
    if (FVoice == TVoiceKind::Piano)
        FPiano.Want(FSoundFont);
}

TVoiceStatus TToneDevice::VoiceStatus() const
{
    TVoiceStatus status;
    status.Chosen = FVoice;
    status.Piano = FPiano.Status();
    const bool pianoReady = status.Piano.State == TPianoStatus::TState::Ready;
    // With the piano chosen but still loading or failed, Playing says Square while Chosen stays
    // Piano.
    status.Playing = FVoice == TVoiceKind::Piano && !pianoReady ? TVoiceKind::Square : FVoice;
    return status;
}

TToneDevice::TStats TToneDevice::Stats() const
{
    return FBackend ? FBackend->Stats() : TStats{};
}

bool TToneDevice::WaitUntilOpen(std::chrono::milliseconds timeout) const
{
    return FBackend && FBackend->WaitUntilOpen(timeout);
}
