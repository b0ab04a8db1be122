#pragma once

#include "settings/game_settings.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <cstdint>
#include <variant>

// Everything the settings file holds, without widgets. The window keeps its
// saved options in one of these; the bounds, the font, the game settings and
// the language are filled in from where they live when the file is read or
// written.
struct TStoredSettings {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    QString FontName;
    int FontSize = 0;
    std::int32_t FontColor = 0;
    bool FontBold = false, FontItalic = false;
    bool Toolbar = true, Hints = true;
    TGameSettings Game = DefaultSettings;
    std::uint8_t Language = 0;
    bool MidiInput = true;
    // The instrument: 0 square, 1 soft, 2 piano; its volume in percent; the
    // piano's SoundFont as the system's bytes, empty for the system's own.
    std::int32_t Voice = 0;
    std::int32_t Volume = 100;
    QByteArray SoundFont;
    bool Microphone = false; // off until asked for: it hears the room

    friend bool operator==(const TStoredSettings &, const TStoredSettings &) = default;
};

// Which of the window's bounds the file gave in a readable form. The window
// takes each of the others from where it would be without a file, which it
// knows only once the window system has placed and framed it, so the value
// it passes in as the default will not do.
struct TBoundsGiven {
    bool Left = false, Top = false, Width = false, Height = false;

    bool Any() const { return Left || Top || Width || Height; }
    friend bool operator==(const TBoundsGiven &, const TBoundsGiven &) = default;
};

// Where an entry of the file keeps its value in the record; the value's type
// says how it is read and written. An option is its field in the record and
// its line in the table below, nothing more.
struct TStoredEntry {
    using TInteger = std::int32_t &(*)(TStoredSettings &);
    using TByte = std::uint8_t &(*)(TStoredSettings &); // an integer of which the low byte counts
    using TBoolean = bool &(*)(TStoredSettings &);
    using TFaceName = QString &(*)(TStoredSettings &); // a string; empty keeps the face, long is cut
    using TPath = QByteArray &(*)(TStoredSettings &);  // the system's bytes, as they are

    QLatin1StringView Section;
    QLatin1StringView Key;
    std::variant<TInteger, TByte, TBoolean, TFaceName, TPath> Field;
    bool TBoundsGiven::*Given = nullptr; // for the window's bounds
};

namespace SettingsEntries {
using S = TStoredSettings;
using E = TStoredEntry;
inline constexpr QLatin1StringView Position("Position"), Font("Font"), Options("Options");

// The twenty-two entries, in the order in which they are read and written.
inline const TStoredEntry All[] = {
    {Position, QLatin1StringView("Left"), E::TInteger([](S &s) -> std::int32_t & { return s.Left; }), &TBoundsGiven::Left},
    {Position, QLatin1StringView("Top"), E::TInteger([](S &s) -> std::int32_t & { return s.Top; }), &TBoundsGiven::Top},
    {Position, QLatin1StringView("Width"), E::TInteger([](S &s) -> std::int32_t & { return s.Width; }), &TBoundsGiven::Width},
    {Position, QLatin1StringView("Height"), E::TInteger([](S &s) -> std::int32_t & { return s.Height; }), &TBoundsGiven::Height},
    {Font, QLatin1StringView("Name"), E::TFaceName([](S &s) -> QString & { return s.FontName; })},
    {Font, QLatin1StringView("Size"), E::TInteger([](S &s) -> std::int32_t & { return s.FontSize; })},
    {Font, QLatin1StringView("Color"), E::TInteger([](S &s) -> std::int32_t & { return s.FontColor; })},
    {Font, QLatin1StringView("Bold"), E::TBoolean([](S &s) -> bool & { return s.FontBold; })},
    {Font, QLatin1StringView("Italic"), E::TBoolean([](S &s) -> bool & { return s.FontItalic; })},
    {Options, QLatin1StringView("Toolbar"), E::TBoolean([](S &s) -> bool & { return s.Toolbar; })},
    {Options, QLatin1StringView("Hints"), E::TBoolean([](S &s) -> bool & { return s.Hints; })},
    {Options, QLatin1StringView("KeyCount"), E::TByte([](S &s) -> std::uint8_t & { return s.Game.KeyCount; })},
    {Options, QLatin1StringView("FixedStart"), E::TBoolean([](S &s) -> bool & { return s.Game.FixedStart; })},
    {Options, QLatin1StringView("PlayTunes"), E::TBoolean([](S &s) -> bool & { return s.Game.PlayTunes; })},
    {Options, QLatin1StringView("BlackKeys"), E::TBoolean([](S &s) -> bool & { return s.Game.BlackKeys; })},
    {Options, QLatin1StringView("Speed"), E::TByte([](S &s) -> std::uint8_t & { return s.Game.Speed; })},
    {Options, QLatin1StringView("Language"), E::TByte([](S &s) -> std::uint8_t & { return s.Language; })},
    {Options, QLatin1StringView("MidiInput"), E::TBoolean([](S &s) -> bool & { return s.MidiInput; })},
    {Options, QLatin1StringView("Voice"), E::TInteger([](S &s) -> std::int32_t & { return s.Voice; })},
    {Options, QLatin1StringView("Volume"), E::TInteger([](S &s) -> std::int32_t & { return s.Volume; })},
    {Options, QLatin1StringView("SoundFont"), E::TPath([](S &s) -> QByteArray & { return s.SoundFont; })},
    {Options, QLatin1StringView("Microphone"), E::TBoolean([](S &s) -> bool & { return s.Microphone; })},
};
} // namespace SettingsEntries
