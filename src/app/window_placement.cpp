/*
 * Fits a stored rectangle onto the screens in one pass: an area that holds it whole ends the
 * search, otherwise the best area so far is remembered. The size is then cut to that area and the
 * position clamped into it. Edges stay 64-bit and exclusive until the result is built.
 */
#include "app/window_placement.h"

#include <algorithm>

namespace {
// Edges in 64-bit arithmetic: a left of 2^31 - 1 plus a width does not wrap.
struct TSpan64 {
    std::int64_t Left, Top, Right, Bottom; // right and bottom exclusive

    std::int64_t Width() const { return Right - Left; }
    std::int64_t Height() const { return Bottom - Top; }
};

TSpan64 SpanOf(const QRect &r)
{
    // QRect::right() is left + width - 1, so the exclusive edge comes from the width instead: left
    // 0 and width 1920 give 1920.
    return {r.left(), r.top(), std::int64_t(r.left()) + r.width(), std::int64_t(r.top()) + r.height()};
}

bool Contains(const TSpan64 &area, const TSpan64 &r)
{
    return r.Left >= area.Left && r.Top >= area.Top && r.Right <= area.Right && r.Bottom <= area.Bottom;
}

std::int64_t Overlap(const TSpan64 &a, const TSpan64 &b)
{
    const std::int64_t w = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
    const std::int64_t h = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
    return w > 0 && h > 0 ? w * h : 0; // each below 2^33, so the product fits
}

std::int64_t Gap(const TSpan64 &a, const TSpan64 &b)
{
    // Zero where the spans meet or overlap on this axis; 0 to 1920 against a left of 2000 gives
    // 80.
    const std::int64_t dx = std::max<std::int64_t>({0, a.Left - b.Right, b.Left - a.Right});
    const std::int64_t dy = std::max<std::int64_t>({0, a.Top - b.Bottom, b.Top - a.Bottom});
    return dx + dy;
}

// No screen is anywhere near this large; it keeps a size without screens sane.
constexpr std::int64_t MaxSide = 1 << 15;
} // namespace

QRect PlaceOnScreen(const TStoredBounds &bounds, const QList<QRect> &areas, QSize minimum)
{
    const std::int64_t width = std::max<std::int64_t>(bounds.Width, minimum.width());
    const std::int64_t height = std::max<std::int64_t>(bounds.Height, minimum.height());
    if (areas.isEmpty())
        return QRect(bounds.Left, bounds.Top, int(std::min(width, MaxSide)), int(std::min(height, MaxSide)));

    const TSpan64 wanted{bounds.Left, bounds.Top, bounds.Left + width, bounds.Top + height};
    const TSpan64 *best = nullptr;
    std::int64_t bestOverlap = 0, bestGap = 0;
    // Filled before the search, because best points into it and a later append could move the
    // items.
    QList<TSpan64> spans;
    for (const QRect &area : areas)
        spans << SpanOf(area);
    for (const TSpan64 &area : spans) {
        if (Contains(area, wanted))
            return QRect(bounds.Left, bounds.Top, int(width), int(height));
        const std::int64_t overlap = Overlap(area, wanted);
        const std::int64_t gap = Gap(area, wanted);
        // The gap counts only while nothing overlaps; on a tie the earlier area stays.
        if (!best || overlap > bestOverlap || (overlap == 0 && bestOverlap == 0 && gap < bestGap)) {
            best = &area;
            bestOverlap = overlap;
            bestGap = gap;
        }
    }
    const std::int64_t w = std::min(width, best->Width());
    const std::int64_t h = std::min(height, best->Height());
    // w never exceeds the area's width, so the clamp's limits cannot cross. In an area from 0 to
    // 1920, left 1800 with width 400 becomes 1520.
    const std::int64_t x = std::clamp<std::int64_t>(wanted.Left, best->Left, best->Right - w);
    const std::int64_t y = std::clamp<std::int64_t>(wanted.Top, best->Top, best->Bottom - h);
    return QRect(int(x), int(y), int(w), int(h));
}
