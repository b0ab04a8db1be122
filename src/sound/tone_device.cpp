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
    if (!choice.line.empty())
        std::fprintf(stderr, "%s\n", choice.line.c_str());
    return choice.backend;
}

} // namespace

TToneDevice::TToneDevice()
    : TToneDevice(Options{})
{
}

TToneDevice::TToneDevice(const Options &options)
    : taken(Choose(options.backend))
{
    if (taken == TSoundBackend::PipeWire)
        d = MakePipeWireToneBackend(options);
    else if (taken == TSoundBackend::Pulse)
        d = MakePulseToneBackend(options);
}

TToneDevice::~TToneDevice() = default;

void TToneDevice::StartTone(std::uint16_t hz)
{
    StartToneAt(hz, tone_backend::steadyNs());
}

void TToneDevice::StopTone()
{
    StopToneAt(tone_backend::steadyNs());
}

void TToneDevice::StartToneAt(std::uint16_t hz, std::int64_t atNs)
{
    if (hz != 0 && d)
        d->post(hz, atNs);
}

void TToneDevice::StopToneAt(std::int64_t atNs)
{
    if (d)
        d->post(0, atNs);
}

void TToneDevice::ExpectNotes(bool expected)
{
    if (d)
        d->ExpectNotes(expected);
}

bool TToneDevice::isOpen() const { return d && d->isOpen(); }

bool TToneDevice::waitUntilOpen(std::chrono::milliseconds timeout) const
{
    return d && d->waitUntilOpen(timeout);
}

bool TToneDevice::isStreaming() const { return d && d->isStreaming(); }
int TToneDevice::bufferFrames() const { return d ? d->bufferFrames() : 0; }
int TToneDevice::requestFrames() const { return d ? d->requestFrames() : 0; }
int TToneDevice::delayFrames() const { return d ? d->delayFrames() : 0; }
int TToneDevice::streamsOpened() const { return d ? d->streamsOpened() : 0; }
int TToneDevice::underruns() const { return d ? d->underruns() : 0; }
