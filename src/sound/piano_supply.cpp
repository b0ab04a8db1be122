/*
 * Runs at most one SoundFont load at a time and passes its result to the audio side through
 * FChoice. Want cancels and joins the previous thread before starting the next; Load publishes
 * under FMutex and wakes WaitUntilSettled. A replaced piano waits in FRetired until a later Want
 * finds that FChoice no longer holds it.
 */
#include "sound/piano_supply.h"

#include "identity/app_identity.h"

#include <cstdio>

TPianoSupply::TPianoSupply(TVoiceChoice &choice, int sampleRate)
    : FChoice(choice)
    , FRate(sampleRate)
{
}

TPianoSupply::~TPianoSupply()
{
    if (FProgress)
        FProgress->Cancel.store(true);
    if (FThread.joinable())
        FThread.join();
    // Withdrawn after the join, when no load can offer again, and before the members free the
    // pianos.
    FChoice.OfferPiano(nullptr);
}

void TPianoSupply::Want(const std::string &path)
{
    const std::string file = SoundFontPath(path);
    std::unique_lock lock(FMutex);
    Collect();
    using TState = TPianoStatus::TState;
    if ((FStatus.State == TState::Ready || FStatus.State == TState::Loading) && FStatus.SoundFont == file)
        return;
    // A finished thread is joinable too, and assigning over a joinable std::thread would terminate
    // the program.
    if (FThread.joinable()) {
        FProgress->Cancel.store(true);
        // Load takes FMutex before it ends, so joining with the lock held could deadlock. Cancel
        // is already set, so a load waiting for the lock drops its piano.
        lock.unlock();
        FThread.join();
        lock.lock();
    }
    FStatus = {TState::Loading, file, 0, {}};
    FProgress = std::make_unique<TLoadProgress>();
    FThread = std::thread(&TPianoSupply::Load, this, file, FProgress.get());
}

void TPianoSupply::Load(std::string file, TLoadProgress *progress)
{
    TPianoLoad load = LoadPiano(file, FRate, *progress);
    std::lock_guard lock(FMutex);
    if (progress->Cancel.load())
        return; // another was asked for meanwhile
    if (load.Piano) {
        // The audio side may still be playing the old piano, so it is set aside rather than freed
        // here.
        if (FPiano)
            FRetired.push_back(std::move(FPiano));
        FPiano = std::move(load.Piano);
        FChoice.OfferPiano(FPiano.get());
        FStatus.State = TPianoStatus::TState::Ready;
        FStatus.Permille = 1000;
    } else {
        FStatus.State = TPianoStatus::TState::Failed;
        FStatus.Reason = load.Reason;
        std::fprintf(stderr, CANTOREL_LOG_PREFIX "the piano cannot use the SoundFont %s: %s; the square voice plays instead.\n",
                     file.c_str(), load.Reason.c_str());
    }
    FSettled.notify_all();
}

TPianoStatus TPianoSupply::Status() const
{
    std::lock_guard lock(FMutex);
    TPianoStatus status = FStatus;
    if (status.State == TPianoStatus::TState::Loading)
        status.Permille = FProgress->Permille();
    return status;
}

bool TPianoSupply::WaitUntilSettled(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(FMutex);
    return FSettled.wait_for(lock, timeout, [this] { return FStatus.State != TPianoStatus::TState::Loading; });
}

void TPianoSupply::Collect()
{
    std::erase_if(FRetired, [this](const std::unique_ptr<TPianoVoice> &piano) { return !FChoice.Holds(piano.get()); });
}
