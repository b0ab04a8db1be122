#pragma once

// Font sizes in points and heights in pixels convert at 96 pixels per inch,
// rounding halves up (sizes are positive), so a height of 13 is 10 points and back.
inline int FontSizeFromHeight(int pixels) { return (pixels * 72 + 48) / 96; }
inline int FontHeightFromSize(int points) { return (points * 96 + 36) / 72; }
