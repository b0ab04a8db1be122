#pragma once

#include "sound/voice_status.h"

#include <cstdint>
#include <string>

// Where tones go: the sound device, a recording for tests, or nowhere.
// Called from the UI thread only.
class TToneSink {
public:
    virtual ~TToneSink() = default;
    virtual void StartTone(std::uint16_t hz) = 0; // hz is never 0 here
    virtual void StopTone() = 0;
    // The same, placed at atNs of the steady clock rather than now; a sink
    // that cannot place tones sounds them now.
    virtual void StartToneAt(std::uint16_t hz, std::int64_t) { StartTone(hz); }
    virtual void StopToneAt(std::int64_t) { StopTone(); }
    // Whether more notes are coming soon (a game in progress): a sink that
    // takes time to get ready stays ready meanwhile. Nothing sounds by it.
    virtual void ExpectNotes(bool expected) { (void)expected; }
    // Whether someone is at hand to play between notes (the program's window
    // in view): a sink that takes time to get ready stays ready longer then.
    virtual void SetAttended(bool attended) { (void)attended; }
    // The instrument's voice and volume (0..100 %), taken up from the next
    // note on (the volume at once); a sink that has one voice ignores them.
    virtual void SetVoice(TVoiceKind voice) { (void)voice; }
    virtual void SetVolume(int percent) { (void)percent; }
    // The piano's SoundFont; empty: the system's default.
    virtual void SetSoundFont(const std::string &path) { (void)path; }
    // What the notes sound in now, and how the piano's load stands; a sink
    // of one voice plays that one.
    virtual TVoiceStatus VoiceStatus() const { return {}; }
};

// What the game sounds its notes through: a sink it is given, or nowhere.
// While a TToneStamp on it lives, its tones are placed at the stamp's time.
class TToneOutput {
public:
    explicit TToneOutput(TToneSink *sink = nullptr)
        : FSink(sink)
    {
    }
    TToneOutput(const TToneOutput &) = delete;
    TToneOutput &operator=(const TToneOutput &) = delete;

    // Start, or change to, a continuous tone of `hz` hertz until StopTone.
    // A frequency of 0 does nothing at all: a sounding tone keeps sounding.
    void StartTone(std::uint16_t hz);
    // Silence. Harmless when nothing sounds.
    void StopTone();
    // Tell the sink whether notes are expected soon, however long the
    // silence before them (see TToneSink::ExpectNotes).
    void ExpectNotes(bool expected);
    // Tell the sink whether a player is at hand (see TToneSink::SetAttended).
    void SetAttended(bool attended);
    // The sound of the notes (see TToneSink::SetVoice).
    void SetVoice(TVoiceKind voice);
    void SetVolume(int percent);
    void SetSoundFont(const std::string &path);

private:
    friend class TToneStamp;
    TToneSink *FSink;
    std::int64_t FStampNs = 0; // 0: now
};

// While one lives, the output's StartTone and StopTone place their tones at
// atNs of the steady clock: a note played on a MIDI keyboard keeps the time
// its graph cycle gave it, however late the UI thread got to it.
class TToneStamp {
public:
    TToneStamp(TToneOutput &output, std::int64_t atNs);
    ~TToneStamp();
    TToneStamp(const TToneStamp &) = delete;
    TToneStamp &operator=(const TToneStamp &) = delete;

private:
    TToneOutput &FOutput;
    std::int64_t FPrevious;
};
