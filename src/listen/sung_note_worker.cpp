/*
 * Passes captured blocks to a tracker on another thread and its presses back, with an eventfd
 * announcing each direction. Push() queues a copy and signals, Run() drains the ring into the
 * tracker and signals when the press count grew, and PopPress() takes the results.
 */
#include "listen/sung_note_worker.h"

#include <algorithm>

#include <poll.h>
#include <sys/eventfd.h>

namespace {
void Signal(int fd)
{
    const std::uint64_t one = 1;
    (void)!::write(fd, &one, sizeof one);
}

void Clear(int fd)
{
    std::uint64_t count;
    (void)!::read(fd, &count, sizeof count);
}
} // namespace

TSungNoteWorker::TSungNoteWorker(unsigned sampleRate, TOwnToneGate *gate)
    : FTracker(sampleRate, gate)
    , FBlockFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    , FPressFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (!FTracker.Error().empty())
        return;
    if (!FBlockFd.Valid() || !FPressFd.Valid()) {
        FError = "no event descriptor for the note tracker";
        return;
    }
    FThread = std::thread([this] { Run(); });
}

TSungNoteWorker::~TSungNoteWorker()
{
    // Set before the signal, so that the woken thread finds it and leaves its loop.
    FStop.store(true, std::memory_order_release);
    if (FThread.joinable()) {
        Signal(FBlockFd.Get());
        FThread.join();
    }
}

bool TSungNoteWorker::Push(const float *samples, std::size_t count, std::int64_t firstNs)
{
    if (!FThread.joinable() || count > BlockFrames)
        return false;
    // Eight KiB on the callback's stack and copied once more into the ring:
    // little beside one hop of analysis, and it keeps the ring's one way in.
    TBlock block;
    std::copy(samples, samples + count, block.Samples.begin());
    block.Count = count;
    block.FirstNs = firstNs;
    if (!FBlocks.Push(block)) {
        FDroppedBlocks.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    Signal(FBlockFd.Get());
    return true;
}

void TSungNoteWorker::Run()
{
    pollfd wait{FBlockFd.Get(), POLLIN, 0};
    while (!FStop.load(std::memory_order_acquire)) {
        ::poll(&wait, 1, -1);
        // Cleared before the ring is drained: a block pushed meanwhile signals again, so the next
        // poll() returns at once.
        Clear(FBlockFd.Get());
        const std::size_t before = FTracker.Presses();
        while (const TBlock *block = FBlocks.Front()) {
            FTracker.Feed(block->Samples.data(), block->Count, block->FirstNs);
            FBlocks.Pop();
        }
        if (FTracker.Presses() != before)
            Signal(FPressFd.Get());
    }
}

bool TSungNoteWorker::PopPress(TSungPress &press)
{
    // Cleared first, so that a press announced after this leaves the descriptor readable. It also
    // goes quiet while older presses still wait, which is why the caller pops until false.
    Clear(FPressFd.Get());
    return FTracker.PopPress(press);
}
