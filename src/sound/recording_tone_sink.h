#pragma once

#include "sound/tone_output.h"

#include <chrono>
#include <string>
#include <vector>

// A sink that remembers what was asked and when, for tests and benchmarks.
class TRecordingToneSink : public TToneSink {
public:
    struct TEvent {
        std::chrono::steady_clock::time_point At;
        std::uint16_t Hz; // 0 for a stop
        // The time too: a test comparing events sees a tone at the wrong time.
        friend bool operator==(const TEvent &, const TEvent &) = default;
    };

    void StartTone(std::uint16_t hz) override { Events.push_back({std::chrono::steady_clock::now(), hz}); }
    void StopTone() override { Events.push_back({std::chrono::steady_clock::now(), 0}); }
    void ExpectNotes(bool expected) override { Expecting = expected; }
    void SetAttended(bool attended) override { Attended = attended; }
    void SetVoice(TVoiceKind voice) override { Voice = voice; }
    void SetVolume(int percent) override { Volume = percent; }
    void SetSoundFont(const std::string &path) override { SoundFont = path; }

    std::vector<TEvent> Events;
    bool Expecting = false; // the last expectation
    bool Attended = true;   // as last told
    TVoiceKind Voice = TVoiceKind::Square;
    int Volume = 100;
    std::string SoundFont;
};
