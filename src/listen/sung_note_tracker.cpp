#include "listen/sung_note_tracker.h"

#include "listen/own_tone_gate.h"
#include "listen/sung_pitch_key.h"

#include <algorithm>
#include <cmath>

namespace {
// Hops of one kind in a row before a note counts: enough to pass over the
// glide between two notes, few enough to keep the press prompt.
constexpr unsigned StableHops = 3;
// Hops of quiet that end a note: a breath, not a consonant's gap.
constexpr unsigned ReleaseHops = 8;
// An onset starts the same pitch anew only when the level rose this much
// above the quietest of the moment before; a held note's swell does not.
constexpr float ReattackDb = 10.0f;
// Nor does the onset of the note itself, heard late.
constexpr unsigned ReattackAfterHops = 8;
// Lower than any voice, higher than the keyboard's top folded back twice.
constexpr float LowestHz = 60.0f;
constexpr float HighestHz = 2500.0f;

bool SameNote(std::uint8_t a, std::uint8_t b)
{
    // A key and the one an octave from it: the detection sometimes jumps
    // an octave within a held note, and folding joins the two anyway.
    return a == b || (a >= 1 && a <= 10 && b >= 1 && b <= 10 && (a + 7 == b || b + 7 == a));
}
} // namespace

TSungNoteTracker::TSungNoteTracker(unsigned sampleRate, TOwnToneGate *gate)
    : FError(OpenAubioLibrary())
    , FRate(sampleRate)
    , FHop(sampleRate >= 32000 ? 256 : 128)
    , FWindow(FHop * 8)
    , FHopNs(static_cast<std::int64_t>(FHop) * 1'000'000'000 / std::max(sampleRate, 1u))
    , FGate(gate)
{
    if (!FError.empty())
        return;
    if (sampleRate < 8000) {
        FError = "the capture rate of " + std::to_string(sampleRate) + " Hz is too low for pitch detection";
        return;
    }
    const TAubioLibrary &a = Aubio();
    FPitch.reset(a.new_aubio_pitch("yinfast", FWindow, FHop, FRate));
    FOnset.reset(a.new_aubio_onset("specflux", FWindow / 2, FHop, FRate));
    FInput.reset(a.new_fvec(FHop));
    FPitchOut.reset(a.new_fvec(1));
    FOnsetOut.reset(a.new_fvec(1));
    if (!FPitch || !FOnset || !FInput || !FPitchOut || !FOnsetOut) {
        FError = "the pitch detection cannot be set up";
        return;
    }
    a.aubio_pitch_set_unit(FPitch.get(), "Hz");
    a.aubio_pitch_set_silence(FPitch.get(), LevelGateDb);
    a.aubio_onset_set_silence(FOnset.get(), LevelGateDb);
    a.aubio_onset_set_minioi_ms(FOnset.get(), 60.0f);
}

void TSungNoteTracker::Feed(const float *samples, std::size_t count, std::int64_t firstNs)
{
    if (!FError.empty())
        return;
    smpl_t *hop = FInput->data;
    for (std::size_t i = 0; i < count; ++i) {
        if (FFilled == 0)
            FHopBeginNs = firstNs + static_cast<std::int64_t>(i) * 1'000'000'000 / FRate;
        hop[FFilled++] = samples[i];
        if (FFilled == FHop) {
            FFilled = 0;
            Analyse(FHopBeginNs);
        }
    }
}

void TSungNoteTracker::Analyse(std::int64_t hopBeginNs)
{
    const TAubioLibrary &a = Aubio();
    double power = 0.0;
    for (unsigned i = 0; i < FHop; ++i)
        power += double(FInput->data[i]) * FInput->data[i];
    const float levelDb = power > 0.0 ? static_cast<float>(10.0 * std::log10(power / FHop)) : -200.0f;

    a.aubio_pitch_do(FPitch.get(), FInput.get(), FPitchOut.get());
    a.aubio_onset_do(FOnset.get(), FInput.get(), FOnsetOut.get());
    const float hz = FPitchOut->data[0];
    const float confidence = a.aubio_pitch_get_confidence(FPitch.get());
    const bool onset = FOnsetOut->data[0] > 0.0f;
    const bool blocked = FGate && FGate->Blocks(hopBeginNs + FHopNs);
    Step(Classify(levelDb, hz, confidence), onset, levelDb, blocked, hopBeginNs);
}

std::uint8_t TSungNoteTracker::Classify(float levelDb, float hz, float confidence) const
{
    if (levelDb < LevelGateDb || confidence < MinConfidence || !(hz >= LowestHz && hz <= HighestHz))
        return Unvoiced;
    const std::uint8_t key = SungPitchKey(hz);
    return key == 0 ? BlackKey : key;
}

void TSungNoteTracker::Step(std::uint8_t heard, bool onset, float levelDb, bool blocked, std::int64_t hopBeginNs)
{
    const std::int64_t hopEndNs = hopBeginNs + FHopNs;
    if (heard != Unvoiced && SameNote(heard, FRunHeard)) {
        ++FRunHops;
    } else {
        FRunHeard = heard;
        FRunHops = 1;
        FRunBeginNs = hopBeginNs;
    }
    const float quietestDb = *std::min_element(FRecentDb.begin(), FRecentDb.end());
    FRecentDb[FHops % FRecentDb.size()] = levelDb;
    ++FHops;
    if (onset && levelDb - quietestDb >= ReattackDb && FHeldPressed && FHops - FPressedHop >= ReattackAfterHops)
        FOnsetAgo = 0;
    else if (FOnsetAgo != ~0u)
        ++FOnsetAgo;

    if (heard == Unvoiced) {
        if (++FQuietHops >= ReleaseHops)
            FHeld = Unvoiced;
        return;
    }
    FQuietHops = 0;
    if (FRunHops < StableHops)
        return;
    if (!SameNote(heard, FHeld)) {
        FHeld = heard;
        FHeldPressed = false;
        FHeldOnsetNs = FRunBeginNs;
    } else if (FOnsetAgo == StableHops) {
        // The same pitch attacked anew and held since: a second note.
        FHeldPressed = false;
        FHeldOnsetNs = hopEndNs - static_cast<std::int64_t>(StableHops + 1) * FHopNs;
    }
    // A note begun while the game's own tone sounded counts once the tone
    // and its tail are over, if it is still sung then.
    if (!FHeldPressed && FHeld != BlackKey && !blocked) {
        Press(FHeld, FHeldOnsetNs, hopEndNs);
        FHeldPressed = true;
        FPressedHop = FHops;
    }
}

void TSungNoteTracker::Press(std::uint8_t key, std::int64_t onsetNs, std::int64_t heardNs)
{
    ++FPressCount;
    if (!FPresses.Push({key, onsetNs, heardNs}))
        ++FDropped;
}
