#pragma once

#include "sound/piano_loader.h"
#include "sound/voice_choice.h"
#include "sound/voice_status.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Loads pianos on a thread of its own and offers each to the audio side
// once it is ready; the square voice plays meanwhile, and instead of one
// that failed, whose reason is said in one line on stderr. Owns the pianos,
// and frees one it replaced once the audio side has let it go. Called from
// the UI thread; the lock it takes is shared with the loading thread only.
class TPianoSupply {
public:
    TPianoSupply(TVoiceChoice &choice, int sampleRate);
    ~TPianoSupply(); // gives up a load under way; the audio side must be done
    TPianoSupply(const TPianoSupply &) = delete;
    TPianoSupply &operator=(const TPianoSupply &) = delete;

    // A piano from `path` (empty: the system's default), unless it is
    // loaded or being loaded already; a failed one is tried again.
    void Want(const std::string &path);
    TPianoStatus Status() const;
    // Until no load is under way; for tests and the benchmark.
    bool WaitUntilSettled(std::chrono::milliseconds timeout) const;

private:
    void Load(std::string file, TLoadProgress *progress);
    void Collect(); // under the lock

    TVoiceChoice &FChoice;
    const int FRate;
    mutable std::mutex FMutex;
    mutable std::condition_variable FSettled;
    std::thread FThread;
    std::unique_ptr<TLoadProgress> FProgress; // of the load under way or the last one
    std::unique_ptr<TPianoVoice> FPiano;      // the one on offer
    std::vector<std::unique_ptr<TPianoVoice>> FRetired;
    TPianoStatus FStatus;
};
