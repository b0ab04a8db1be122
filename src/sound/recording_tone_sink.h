#pragma once

#include "sound/sndlib.h"

#include <chrono>
#include <vector>

// A sink that remembers what was asked and when, for tests and benchmarks.
class RecordingToneSink : public ToneSink {
public:
    struct Event {
        std::chrono::steady_clock::time_point at;
        std::uint16_t hz; // 0 for a stop
        friend bool operator==(const Event &a, const Event &b) { return a.hz == b.hz; }
    };

    void startTone(std::uint16_t hz) override { events.push_back({std::chrono::steady_clock::now(), hz}); }
    void stopTone() override { events.push_back({std::chrono::steady_clock::now(), 0}); }
    void expectNotes(bool expected) override { expecting = expected; }

    std::vector<Event> events;
    bool expecting = false; // the last expectation
};
