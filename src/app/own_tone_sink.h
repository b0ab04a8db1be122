#pragma once

#include "sound/tone_output.h"

#include <cstdint>

class TOwnToneGate;

// Passes the game's tones on to where they sound and tells the microphone's
// gate when each one sounds, so that the game does not take its own notes
// for sung ones. It tells only while the microphone is heard: the gate's
// queue is drained by the capture, and a closed one would fill it.
class TOwnToneSink : public TToneSink {
public:
    // SINK is where the tones sound; not owned, not null.
    TOwnToneSink(TToneSink *sink, TOwnToneGate &gate)
        : FSink(sink)
        , FGate(gate)
    {
    }

    // From now on the gate hears of the tones, and of the one sounding.
    void SetTelling(bool telling);

    void StartTone(std::uint16_t hz) override;
    void StopTone() override;
    void StartToneAt(std::uint16_t hz, std::int64_t atNs) override;
    void StopToneAt(std::int64_t atNs) override;
    void ExpectNotes(bool expected) override { FSink->ExpectNotes(expected); }
    void SetAttended(bool attended) override { FSink->SetAttended(attended); }
    void SetVoice(TVoiceKind voice) override { FSink->SetVoice(voice); }
    void SetVolume(int percent) override { FSink->SetVolume(percent); }
    void SetSoundFont(const std::string &path) override { FSink->SetSoundFont(path); }

    TToneSink *Sink() const { return FSink; }

private:
    void Started(std::int64_t atNs);
    void Stopped(std::int64_t atNs);

    TToneSink *FSink;
    TOwnToneGate &FGate;
    bool FTelling = false;
    std::int64_t FSoundingSinceNs = -1; // -1: silent
};
