#pragma once

#include <cstdint>

// Where tones go: the sound device, a recording for tests, or nowhere.
// Called from the UI thread only.
class ToneSink {
public:
    virtual ~ToneSink() = default;
    virtual void startTone(std::uint16_t hz) = 0; // hz is never 0 here
    virtual void stopTone() = 0;
    // The same, placed at atNs of the steady clock rather than now; a sink
    // that cannot place tones sounds them now.
    virtual void startToneAt(std::uint16_t hz, std::int64_t) { startTone(hz); }
    virtual void stopToneAt(std::int64_t) { stopTone(); }
    // Whether more notes are coming soon (a game in progress): a sink that
    // takes time to get ready stays ready meanwhile. Nothing sounds by it.
    virtual void expectNotes(bool expected) { (void)expected; }
};

// Route StartTone/StopTone to `sink` (nullptr: silence). Returns the previous sink.
// The sink is not owned.
ToneSink *SetToneSink(ToneSink *sink);

// Start, or change to, a continuous tone of `hz` hertz until StopTone.
// A frequency of 0 does nothing at all: a sounding tone keeps sounding.
void StartTone(std::uint16_t hz);

// Silence. Harmless when nothing sounds.
void StopTone();

// Tell the sink whether notes are expected soon, however long the silence
// before them (see ToneSink::expectNotes).
void ExpectNotes(bool expected);

// While one lives, StartTone and StopTone place their tones at atNs of the
// steady clock: a note played on a MIDI keyboard keeps the time its graph
// cycle gave it, however late the UI thread got to it.
class ToneStamp {
public:
    explicit ToneStamp(std::int64_t atNs);
    ~ToneStamp();
    ToneStamp(const ToneStamp &) = delete;
    ToneStamp &operator=(const ToneStamp &) = delete;

private:
    std::int64_t previous;
};
