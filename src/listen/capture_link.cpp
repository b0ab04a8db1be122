/*
 * Passes captured audio to the note worker in bounded, timestamped blocks, and keeps the state and
 * its reason under a mutex that Samples() does not take.
 */
#include "listen/capture_link.h"

#include "identity/app_identity.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

void TCaptureLink::Samples(const float *samples, std::size_t count, std::int64_t firstNs)
{
    while (count > 0) {
        const std::size_t n = std::min(count, TSungNoteWorker::BlockFrames);
        FWorker.Push(samples, n, firstNs);
        samples += n;
        count -= n;
        // 480 frames move the time on by 10'000'000 ns; multiplying first keeps the loss under a
        // nanosecond a piece.
        firstNs += std::int64_t(n) * 1'000'000'000 / Rate;
    }
}

void TCaptureLink::SetState(TMicrophoneState state, const std::string &why)
{
    {
        std::lock_guard lock(FMutex);
        // The same state with a new reason still goes on and wakes the reader.
        if (state == FState.load(std::memory_order_relaxed) && why == FReason)
            return;
        FReason = why;
        FState.store(state, std::memory_order_release);
        const bool failure = state == TMicrophoneState::NoDevice || state == TMicrophoneState::NoServer
                             || state == TMicrophoneState::LibraryMissing;
        if (failure && FSaid != state) {
            std::fprintf(stderr, CANTOREL_LOG_PREFIX "the microphone is not heard (%s); the game goes on without it.\n",
                         why.c_str());
            FSaid = state;
        } else if (state == TMicrophoneState::Listening || state == TMicrophoneState::Closed) {
            // Connecting resets nothing, so NoServer, Connecting, NoServer prints one line.
            FSaid = TMicrophoneState::Closed;
        }
    }
    // Written after the lock is released, so a woken reader's Reason() need not wait for it.
    const std::uint64_t one = 1;
    (void)!::write(FStateFd, &one, sizeof one);
}

std::string TCaptureLink::Reason() const
{
    std::lock_guard lock(FMutex);
    return FReason;
}
