#pragma once

#include "sound/voice_kind.h"

#include <string>

// Where the piano stands, for the sound dialog.
struct TPianoStatus {
    enum class TState {
        None,
        Loading,
        Ready,
        Failed
    };
    TState State = TState::None;
    std::string SoundFont; // the file loaded, being loaded or that failed
    int Permille = 0;      // of the file read, while loading
    std::string Reason;    // why it failed
};

// The voice chosen and the one notes sound in now: the square one while a
// piano loads, or instead of one that failed.
struct TVoiceStatus {
    TVoiceKind Chosen = TVoiceKind::Square;
    TVoiceKind Playing = TVoiceKind::Square;
    TPianoStatus Piano;
};
