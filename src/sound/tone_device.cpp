#include "sound/tone_device.h"

#include "sound/tone_backend.h"
#include "sound/tone_device_pipewire.h"
#include "sound/tone_device_pulse.h"

#include <cstdio>
#include <cstdlib>

namespace {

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
    : FTaken(Choose(options.Backend))
{
    if (FTaken == TSoundBackend::PipeWire)
        FBackend = MakePipeWireToneBackend(options);
    else if (FTaken == TSoundBackend::Pulse)
        FBackend = MakePulseToneBackend(options);
}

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

bool TToneDevice::IsOpen() const { return FBackend && FBackend->IsOpen(); }

bool TToneDevice::WaitUntilOpen(std::chrono::milliseconds timeout) const
{
    return FBackend && FBackend->WaitUntilOpen(timeout);
}

bool TToneDevice::IsStreaming() const { return FBackend && FBackend->IsStreaming(); }
int TToneDevice::BufferFrames() const { return FBackend ? FBackend->BufferFrames() : 0; }
int TToneDevice::RequestFrames() const { return FBackend ? FBackend->RequestFrames() : 0; }
int TToneDevice::DelayFrames() const { return FBackend ? FBackend->DelayFrames() : 0; }
int TToneDevice::StreamsOpened() const { return FBackend ? FBackend->StreamsOpened() : 0; }
int TToneDevice::Underruns() const { return FBackend ? FBackend->Underruns() : 0; }
