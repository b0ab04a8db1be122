#pragma once

#include <cstdint>

// The five options that shape a game, copied as a whole.
struct TGameSettings {
    std::uint8_t KeyCount; // white keys in play, 3 ... 10
    bool FixedStart;       // each round keeps the melody and appends one note
    bool PlayTunes;        // opening tune at start-up, closing tune before exit
    bool BlackKeys;        // draw the decorative black keys
    std::uint8_t Speed;    // timer unit is (26 - Speed) * 10 ms; 1 ... 24

    friend bool operator==(const TGameSettings &, const TGameSettings &) = default;
};
static_assert(sizeof(TGameSettings) == 5, "the record is five bytes");

inline constexpr TGameSettings DefaultSettings{8, true, true, true, 12};

// The settings in force: DefaultSettings from program load, then the
// settings file's and the settings dialog's.
extern TGameSettings Settings;

inline constexpr std::uint8_t MinKeyCount = 3;
inline constexpr std::uint8_t MaxKeyCount = 10;
inline constexpr std::uint8_t MinSpeed = 1;
inline constexpr std::uint8_t MaxSpeed = 24;
