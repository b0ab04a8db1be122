#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <cstdint>

// Outer bounds as the settings file holds them: any 32-bit values, so that
// right and bottom edges may lie beyond what an int can hold.
struct TStoredBounds {
    std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};

// Where a window with the stored bounds goes among the screens' available
// areas: whole bounds inside one area stay as they are; otherwise the window
// goes onto the area it overlaps most (the nearest when it overlaps none),
// no larger than that area, moved as little as it takes to lie wholly inside
// it, so its title bar can be reached. Sizes below `minimum` grow to it
// unless the area is smaller still. With no areas only the size is bounded.
QRect PlaceOnScreen(const TStoredBounds &bounds, const QList<QRect> &areas, QSize minimum);
