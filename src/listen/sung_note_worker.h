#pragma once

#include "base/file_descriptor.h"
#include "base/spsc_queue.h"
#include "listen/sung_note_tracker.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

// Runs the note tracker on a thread of its own, so that the capture callback
// only copies its samples and wakes it: the callback never waits for the
// analysis, and the analysis never holds up the sound server. The presses
// come out on the consumer's side, announced by WakeFd().
class TSungNoteWorker {
public:
    // The most samples one Push() takes; a capture quantum is smaller.
    static constexpr std::size_t BlockFrames = 2048;

    TSungNoteWorker(unsigned sampleRate, TOwnToneGate *gate);
    TSungNoteWorker(const TSungNoteWorker &) = delete;
    TSungNoteWorker &operator=(const TSungNoteWorker &) = delete;
    ~TSungNoteWorker();

    // Empty when the worker runs; otherwise why not.
    const std::string &Error() const { return FError.empty() ? FTracker.Error() : FError; }

    // Capture callback: COUNT samples, the first captured at FIRSTNS. Never
    // allocates or blocks; false when the worker fell behind and the block
    // is dropped (counted in DroppedBlocks()), or COUNT is too large.
    bool Push(const float *samples, std::size_t count, std::int64_t firstNs);
    std::size_t DroppedBlocks() const { return FDroppedBlocks.load(std::memory_order_relaxed); }

    // Consumer: readable while presses wait; PopPress() until false clears it.
    int WakeFd() const { return FPressFd.Get(); }
    bool PopPress(TSungPress &press);

private:
    struct TBlock {
        std::array<float, BlockFrames> Samples;
        std::size_t Count = 0;
        std::int64_t FirstNs = 0;
    };
    void Run();

    std::string FError;
    TSungNoteTracker FTracker;
    // About half a second of capture at 48 kHz in 10 ms blocks.
    TSpscQueue<TBlock, 48> FBlocks;
    std::atomic<std::size_t> FDroppedBlocks{0};
    std::atomic<bool> FStop{false};
    TFileDescriptor FBlockFd;
    TFileDescriptor FPressFd;
    std::thread FThread;
};
