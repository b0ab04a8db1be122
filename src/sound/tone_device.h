#pragma once

#include "sound/piano_supply.h"
#include "sound/tone_output.h"
#include "sound/sound_backend_choice.h"
#include "sound/voice_choice.h"

#include <chrono>
#include <memory>

class TToneBackend;

// The tone sink of the running program: the chosen voice (the square one
// unless told otherwise) on the desktop's sound server, natively on PipeWire, else through the PulseAudio client
// (see ChooseSoundBackend). Everything that talks to the server runs on a
// thread of its own, so constructing this and starting tones never waits;
// tones asked for while the server is still answering play once the stream
// is up. A few seconds after the last note the stream stops (a running
// stream costs the server and us a wake-up per buffer, and on PipeWire
// holds the whole graph at our small quantum) and the next tone starts it
// again; half a minute while someone is at hand (SetAttended), five
// seconds when nobody is. While notes are expected (ExpectNotes) it runs on
// through silence, up to a minute: a stream started again waits for whatever
// quantum the graph runs at meanwhile, tens of ms behind another program's
// stream. Without a server the game plays on in silence, and a later tone
// tries again (at most once a second).
class TToneDevice : public TToneSink {
public:
    struct TOptions {
        // PulseAudio: asked for; the server may give another size. Measured:
        // 128 underruns all the time, 256 and 512 now and then on a loaded
        // machine, alike; 256 keeps the delay near 8 ms.
        int BufferFrames = 256;
        bool Scheduled = true; // place tones by their time stamps
        int DelayFrames = -1;  // time stamp to output frame; -1: from the buffer or quantum
        // Stop the stream after this much silence while someone is at hand
        // (SetAttended): a player trying a phrase pauses longer than a few
        // seconds, and a restarted stream waits for the graph. <0 never.
        int IdleCloseMs = 30000;
        // The same once nobody is: the window minimised or hidden.
        int UnattendedCloseMs = 5000;
        // The same while notes are expected: long enough for any pause to
        // think, short enough that a game left alone lets the graph go.
        int ExpectedCloseMs = 60000;
        // PulseAudio: asked refill size; 0: half the buffer (the server's own
        // choice, a quarter, wakes us twice as often), -1: the server's choice.
        int RefillFrames = 0;
        // Automatic: from CANTOREL_SOUND and the servers that answer.
        TSoundBackend Backend = TSoundBackend::Automatic;
        // PipeWire: the quantum asked for, at 48 kHz; the graph may grant another.
        int QuantumFrames = 128;
        // The voice and volume the stream renders in: the device's own,
        // which it fills in here.
        TVoiceChoice *Voices = nullptr;
    };

    TToneDevice();
    explicit TToneDevice(const TOptions &options);
    ~TToneDevice() override;

    TToneDevice(const TToneDevice &) = delete;
    TToneDevice &operator=(const TToneDevice &) = delete;

    void StartTone(std::uint16_t hz) override;
    void StopTone() override;
    void StartToneAt(std::uint16_t hz, std::int64_t atNs) override;
    void StopToneAt(std::int64_t atNs) override;
    void ExpectNotes(bool expected) override;
    void SetAttended(bool attended) override;
    // Never wait: a piano loads on a thread of its own, and the square
    // voice plays until it is ready, or instead when it fails.
    void SetVoice(TVoiceKind voice) override;
    void SetVolume(int percent) override;
    void SetSoundFont(const std::string &path) override;

    TVoiceStatus VoiceStatus() const override;
    // Until the piano asked for is ready or failed; for tests and the benchmark.
    bool WaitForPiano(std::chrono::milliseconds timeout) const { return FPiano.WaitUntilSettled(timeout); }

    TSoundBackend Backend() const { return FTaken; }

    // What the device reports, for tests and the benchmark: each figure read
    // on its own, as of when it was read.
    struct TStats {
        bool Open = false;      // samples flow to a server
        bool Streaming = false; // the stream runs (not stopped for silence)
        int BufferFrames = 0;   // as obtained (PipeWire: the quantum); 0 without a server
        int RequestFrames = 0;  // the server's refill size, as obtained
        int DelayFrames = 0;    // from time stamp to output frame
        int StreamsOpened = 0;  // stream starts since construction
        int Underruns = 0;      // as reported by the server, since construction
    };
    TStats Stats() const;
    bool WaitUntilOpen(std::chrono::milliseconds timeout) const; // until Stats().Open

private:
    TVoiceChoice FVoices;
    TPianoSupply FPiano;
    TVoiceKind FVoice = TVoiceKind::Square;
    std::string FSoundFont;
    TSoundBackend FTaken = TSoundBackend::None;
    std::unique_ptr<TToneBackend> FBackend; // null: silence; gone before the voices it renders
};
