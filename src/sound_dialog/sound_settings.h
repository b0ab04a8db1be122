#pragma once

#include "settings/stored_settings.h"
#include "sound/tone_output.h"
#include "sound/voice_kind.h"

#include <QByteArray>

// The instrument as the sound dialog edits it and the tone sink plays it.
struct TSoundSettings {
    TVoiceKind Voice = TVoiceKind::Square;
    int Volume = 100;     // per cent
    QByteArray SoundFont; // the system's bytes; empty: the system's default

    friend bool operator==(const TSoundSettings &, const TSoundSettings &) = default;
};

// The settings file's entries, which its reader has put in range.
inline TSoundSettings StoredSound(const TStoredSettings &stored)
{
    return {static_cast<TVoiceKind>(stored.Voice), stored.Volume, stored.SoundFont};
}

inline void StoreSound(const TSoundSettings &sound, TStoredSettings &stored)
{
    stored.Voice = static_cast<std::int32_t>(sound.Voice);
    stored.Volume = sound.Volume;
    stored.SoundFont = sound.SoundFont;
}

// Gives the sink (none: nothing) the instrument. The SoundFont comes
// before the voice, so that choosing the piano loads the right file once.
inline void ApplySoundSettings(TToneSink *sink, const TSoundSettings &sound)
{
    if (!sink)
        return;
    sink->SetSoundFont(sound.SoundFont.toStdString());
    sink->SetVolume(sound.Volume);
    sink->SetVoice(sound.Voice);
}
