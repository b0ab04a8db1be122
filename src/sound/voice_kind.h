#pragma once

// The instrument's voices, numbered as the settings store them.
enum class TVoiceKind : int {
    Square = 0,
    Soft = 1,
    Piano = 2
};
