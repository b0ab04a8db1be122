#pragma once

#include "sound/piano_voice.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// The SoundFont the system's alternatives name as its General MIDI set.
inline constexpr const char *DefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

// How far a load has come, and a way to give it up, shared between the
// loading thread and whoever watches it.
struct TLoadProgress {
    std::atomic<std::int64_t> Read{0};
    std::atomic<std::int64_t> Size{0}; // 0 until the file is open
    std::atomic<bool> Cancel{false};

    int Permille() const
    {
        const std::int64_t size = Size.load(std::memory_order_relaxed);
        return size > 0 ? static_cast<int>(std::min<std::int64_t>(1000, Read.load(std::memory_order_relaxed) * 1000 / size)) : 0;
    }
};

struct TPianoLoad {
    std::unique_ptr<TPianoVoice> Piano; // null when it failed
    std::string Reason;                 // why, for the player
};

// Makes a piano from the SoundFont at `path` (empty: DefaultSoundFont),
// its synthesizer at `sampleRate`. Slow for a large SoundFont: call it off
// the UI thread. It opens nothing that could block (a FIFO, a device) and
// reads only a regular file; every failure, the library's too, comes back
// as a Reason.
TPianoLoad LoadPiano(const std::string &path, int sampleRate, TLoadProgress &progress);

// The file a path names for LoadPiano: empty means the default.
inline std::string SoundFontPath(const std::string &path)
{
    return path.empty() ? std::string(DefaultSoundFont) : path;
}
