#pragma once

#include "sound/voice_kind.h"

#include <algorithm>
#include <atomic>

class TPianoVoice;

// The voice and volume the UI thread chose, and the piano once one is
// loaded, read by the audio side without a lock. The UI side owns the
// piano: it offers one, and may free one it replaced once the audio side
// no longer holds it (Holds). The audio side, one thread at a time, takes
// the piano it will render through with TakePiano, and LeavePiano when it
// is done.
class TVoiceChoice {
public:
    static constexpr int FullVolume = 100;

    // UI side.
    void SetKind(TVoiceKind kind) { FKind.store(static_cast<int>(kind), std::memory_order_relaxed); }
    void SetVolume(int percent)
    {
        FVolume.store(static_cast<float>(std::clamp(percent, 0, FullVolume)) / FullVolume, std::memory_order_relaxed);
    }
    void OfferPiano(TPianoVoice *piano) { FOffered.store(piano); }
    // Whether the audio side may still render through `piano`.
    bool Holds(const TPianoVoice *piano) const { return FTaken.load() == piano; }

    // Audio side.
    TVoiceKind Kind() const { return static_cast<TVoiceKind>(FKind.load(std::memory_order_relaxed)); }
    float Volume() const { return FVolume.load(std::memory_order_relaxed); } // 0..1
    // The piano on offer, held until the next TakePiano or LeavePiano. Said
    // held before the offer is read again: a piano the UI side replaced in
    // between is either seen held there or not taken here.
    TPianoVoice *TakePiano()
    {
        for (;;) {
            TPianoVoice *piano = FOffered.load();
            FTaken.store(piano);
            if (FOffered.load() == piano)
                return piano;
        }
    }
    void LeavePiano() { FTaken.store(nullptr); }

private:
    std::atomic<int> FKind{static_cast<int>(TVoiceKind::Square)};
    std::atomic<float> FVolume{1.0f};
    std::atomic<TPianoVoice *> FOffered{nullptr};
    std::atomic<TPianoVoice *> FTaken{nullptr};
};
