#include "listen/capture_microphone.h"

#include "listen/capture_pipewire.h"
#include "listen/capture_pulse.h"

#include <cstdlib>

#include <sys/eventfd.h>
#include <unistd.h>

TMicrophone::TMicrophone()
    : TMicrophone(TOptions{})
{
}

TMicrophone::TMicrophone(const TOptions &options)
    : FOptions(options)
    , FStateFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    , FWorker(TCaptureLink::Rate, options.Gate)
    , FLink(FWorker, FStateFd.Get())
{
}

TMicrophone::~TMicrophone()
{
    FBackend.reset();
}

void TMicrophone::Open()
{
    if (FBackend)
        return;
    if (!FWorker.Error().empty()) {
        FLink.SetState(TMicrophoneState::LibraryMissing, FWorker.Error());
        return;
    }
    TSoundBackend backend = FOptions.Backend;
    const char *forced = std::getenv("CANTOREL_SOUND");
    if (backend == TSoundBackend::Automatic) {
        // The tones' choice, so that both go through one server; its line
        // about silence is the tones' to say.
        backend = ChooseSoundBackend(forced, PipeWireServerAnswers()).Backend;
    }
    FTaken = backend;
    if (backend == TSoundBackend::PipeWire) {
        FLink.SetState(TMicrophoneState::Connecting);
        FBackend = MakePipeWireCapture(FLink);
    } else if (backend == TSoundBackend::Pulse) {
        FLink.SetState(TMicrophoneState::Connecting);
        FBackend = MakePulseCapture(FLink);
    } else {
        const bool off = forced && std::string(forced) == "none";
        FLink.SetState(TMicrophoneState::NoServer, off ? "sound is off" : "no sound server");
    }
}

void TMicrophone::Close()
{
    // The backend's thread is gone when this returns, its stream with it:
    // nothing it says can come after Closed.
    FBackend.reset();
    FLink.SetState(TMicrophoneState::Closed);
}

void TMicrophone::TakeStateChange()
{
    std::uint64_t count;
    (void)!::read(FStateFd.Get(), &count, sizeof count);
}
