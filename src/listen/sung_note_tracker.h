#pragma once

#include "base/spsc_queue.h"
#include "base/unique_handle.h"
#include "client/aubio_library.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class TOwnToneGate;

// A key the singer pressed: its onset as heard, and when the tracker was
// sure of it (the onset plus the detection's delay).
struct TSungPress {
    std::uint8_t Key = 0;
    std::int64_t OnsetNs = 0;
    std::int64_t HeardNs = 0;
};

// Turns the microphone's mono samples into key presses: each sung note is
// one press of the white key it matches, at its onset. A held note is one
// press; the same pitch sung again after a breath, or started anew with a
// clear onset, is another. Silence, breath, noise and a black key's pitch
// press nothing. Fed on one thread, the presses taken on one other; Feed()
// neither allocates nor locks: everything it uses is made here.
class TSungNoteTracker {
public:
    // Below this the capture is taken for silence or a breath.
    static constexpr float LevelGateDb = -45.0f;
    // How sure the pitch detection must be that it hears one periodic tone.
    static constexpr float MinConfidence = 0.8f;

    // GATE may be null: then everything heard counts.
    TSungNoteTracker(unsigned sampleRate, TOwnToneGate *gate);
    TSungNoteTracker(const TSungNoteTracker &) = delete;
    TSungNoteTracker &operator=(const TSungNoteTracker &) = delete;

    // Empty when the tracker works; otherwise why not (the library missing).
    const std::string &Error() const { return FError; }

    // Capture thread or its worker: COUNT samples, the first captured at
    // FIRSTNS. Blocks of any size; each hop is analysed once complete.
    void Feed(const float *samples, std::size_t count, std::int64_t firstNs);

    // Consumer: the oldest press not yet taken.
    bool PopPress(TSungPress &press) { return FPresses.Pop(press); }
    // Feeding thread: the presses made so far, and those of them dropped
    // because the consumer did not take them in time.
    std::size_t Presses() const { return FPressCount; }
    std::size_t Dropped() const { return FDropped; }

    unsigned HopFrames() const { return FHop; }
    unsigned WindowFrames() const { return FWindow; }

private:
    // What one hop was heard as: no tone, a black key's pitch or a key.
    static constexpr std::uint8_t Unvoiced = 0;
    static constexpr std::uint8_t BlackKey = 0xff;

    void Analyse(std::int64_t hopBeginNs);
    std::uint8_t Classify(float levelDb, float hz, float confidence) const;
    void Step(std::uint8_t heard, bool onset, float levelDb, bool blocked, std::int64_t hopBeginNs);
    void Press(std::uint8_t key, std::int64_t onsetNs, std::int64_t heardNs);

    static void FreePitch(aubio_pitch_t *pitch) { Aubio().del_aubio_pitch(pitch); }
    static void FreeOnset(aubio_onset_t *onset) { Aubio().del_aubio_onset(onset); }
    static void FreeVector(fvec_t *vector) { Aubio().del_fvec(vector); }

    std::string FError;
    unsigned FRate;
    unsigned FHop;
    unsigned FWindow;
    std::int64_t FHopNs;
    TOwnToneGate *FGate;

    THandle<aubio_pitch_t, FreePitch> FPitch;
    THandle<aubio_onset_t, FreeOnset> FOnset;
    THandle<fvec_t, FreeVector> FInput;
    THandle<fvec_t, FreeVector> FPitchOut;
    THandle<fvec_t, FreeVector> FOnsetOut;
    unsigned FFilled = 0;
    std::int64_t FHopBeginNs = 0;

    // The run of hops heard alike, and where it began.
    std::uint8_t FRunHeard = Unvoiced;
    unsigned FRunHops = 0;
    std::int64_t FRunBeginNs = 0;
    // The note being sung, whether it was pressed, and the hops of quiet
    // since it was last heard.
    std::uint8_t FHeld = Unvoiced;
    bool FHeldPressed = false;
    std::int64_t FHeldOnsetNs = 0;
    unsigned FQuietHops = 0;
    // The hop count, and when the held note was pressed.
    std::uint64_t FHops = 0;
    std::uint64_t FPressedHop = 0;
    // An onset heard recently that rose well above the quietest level of the
    // moment before: the same pitch attacked anew, where a held note's swell
    // or vibrato is not.
    unsigned FOnsetAgo = ~0u;
    std::array<float, 12> FRecentDb{};

    TSpscQueue<TSungPress, 64> FPresses;
    std::size_t FPressCount = 0;
    std::size_t FDropped = 0;
};
