#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>

// Colours as the settings file stores them: a plain colour is 0x00BBGGRR;
// with the top bit set the low byte names a system colour, which follows
// the desktop's palette.
using TColor = std::int32_t;

inline constexpr TColor clWindowText = static_cast<TColor>(0x80000008u);
inline constexpr TColor clBlue = 0x00FF0000;

QColor ToQColor(TColor color, const QPalette &palette);
TColor FromQColor(const QColor &color);
inline bool IsSystemColor(TColor color) { return color < 0; }
