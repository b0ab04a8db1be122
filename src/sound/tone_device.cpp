/*
 * Picks one sound backend at construction and forwards the tone calls to it. Starts and stops both
 * become time-stamped Post() calls, a stop being frequency 0. When no backend was made, the calls
 * do nothing.
 */
#include "sound/tone_device.h"

#include "sound/tone_backend.h"
#include "sound/tone_device_pipewire.h"
#include "sound/tone_device_pulse.h"

#include <cstdio>
#include <cstdlib>

namespace {

TSoundBackend Choose(TSoundBackend asked)
{
    // An explicit choice skips both the environment variable and the server probe.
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
    : FTaken(Choose(options.Backend))
{
    if (FTaken == TSoundBackend::PipeWire)
        FBackend = MakePipeWireToneBackend(options);
    else if (FTaken == TSoundBackend::Pulse)
        FBackend = MakePulseToneBackend(options);
}

// Defined here because the header only forward-declares TToneBackend, and unique_ptr needs the
// complete type to delete it.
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
    // Post() takes 0 as a stop, so a start at 0 Hz is dropped rather than ending a sounding note.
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

TToneDevice::TStats TToneDevice::Stats() const
{
    return FBackend ? FBackend->Stats() : TStats{};
}

bool TToneDevice::WaitUntilOpen(std::chrono::milliseconds timeout) const
{
    // Without a backend this returns false at once, whatever the timeout.
    return FBackend && FBackend->WaitUntilOpen(timeout);
}
