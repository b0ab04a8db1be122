/*
 * Sends each note to one current voice, adds to its samples whatever the other voices still ring,
 * and scales the sum by a gain that moves towards the chosen volume. Start and Lead both go
 * through Choose, which also refreshes the piano held from the choice, while Stop and Render work
 * on FCurrent. Follow sets the target that ApplyVolume approaches, so ApplyVolume comes after
 * Render on the same buffer.
 */
#include "sound/tone_voices.h"

#include "sound/piano_voice.h"

#include <algorithm>
#include <cmath>
#include <iterator>

TToneVoices::TToneVoices(int sampleRate)
    : FRate(sampleRate)
    , FSquare(sampleRate)
    , FSoft(sampleRate)
    , FCurrent(&FSquare)
{
}

TToneVoices::~TToneVoices()
{
    if (FChoice)
        FChoice->LeavePiano();
}

void TToneVoices::Follow(TVoiceChoice *choice)
{
    if (choice != FChoice && FChoice)
        FChoice->LeavePiano();
    FChoice = choice;
    const float target = FChoice ? FChoice->Volume() : 1.0f;
    if (target != FTargetGain) {
        FTargetGain = target;
        const int ramp = std::max(1, static_cast<int>(std::lround(VolumeRampSeconds * FRate)));
        // The change is spread over the ramp whatever its size: at 48000 frames a second 0.01 s is
        // 480 frames, so going from 1.0 to 0.5 moves 0.5/480 a frame.
        FGainStep = std::fabs(FTargetGain - FGain) / static_cast<float>(ramp);
    }
}

TToneVoice &TToneVoices::Choose()
{
    const TVoiceKind kind = FChoice ? FChoice->Kind() : TVoiceKind::Square;
    if (FChoice) {
        // A piano replaced on the UI side is let go here even while it rings:
        // the UI side frees it once it sees it no longer held.
        TPianoVoice *piano = FChoice->TakePiano();
        if (piano && piano->SampleRate() != FRate)
            piano = nullptr;
        // TakePiano has already let the old piano go, so FCurrent must leave it before the next
        // Render.
        if (piano != FPiano && FCurrent == FPiano)
            FCurrent = &FSquare;
        FPiano = piano;
    }
    // Falling back to the square voice here is what lets the switch dereference FPiano.
    FSounding = kind == TVoiceKind::Piano && !FPiano ? TVoiceKind::Square : kind;
    switch (FSounding) {
    case TVoiceKind::Soft: return FSoft;
    case TVoiceKind::Piano: return *FPiano;
    case TVoiceKind::Square: break;
    }
    return FSquare;
}

void TToneVoices::Start(double hz)
{
    TToneVoice &voice = Choose();
    if (&voice != FCurrent) {
        // The voice changed: the last one's note rings out beside the new one.
        FCurrent->Stop();
        FCurrent = &voice;
    }
    voice.Start(hz);
}

int TToneVoices::Lead(double hz)
{
    return Choose().Lead(hz);
}

void TToneVoices::Stop()
{
    FCurrent->Stop();
}

void TToneVoices::Render(float *out, std::size_t frames)
{
    FCurrent->Render(out, frames);
    // The current voice has overwritten `out`; the others are added through `ring`, 600 frames as
    // 256, 256 and 88.
    TToneVoice *others[] = {&FSquare, &FSoft, FPiano};
    for (TToneVoice *voice : others) {
        if (!voice || voice == FCurrent || voice->Silent())
            continue;
        float ring[256];
        for (std::size_t done = 0; done < frames;) {
            const std::size_t n = std::min(std::size(ring), frames - done);
            voice->Render(ring, n);
            for (std::size_t i = 0; i < n; ++i)
                out[done + i] += ring[i];
            done += n;
        }
    }
}

void TToneVoices::ApplyVolume(float *out, std::size_t frames)
{
    std::size_t i = 0;
    for (; i < frames && FGain != FTargetGain; ++i) {
        // min and max end the last step exactly on the target, which the loop's comparison needs
        // in order to stop.
        FGain = FGain < FTargetGain ? std::min(FTargetGain, FGain + FGainStep) : std::max(FTargetGain, FGain - FGainStep);
        out[i] *= FGain;
    }
    // At full volume the voices' samples pass untouched.
    if (FGain == 1.0f)
        return;
    for (; i < frames; ++i)
        out[i] *= FGain;
}

bool TToneVoices::Silent() const
{
    return FSquare.Silent() && FSoft.Silent() && (!FPiano || FPiano->Silent());
}
