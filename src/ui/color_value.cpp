#include "ui/color_value.h"

namespace {
// System colour indices and the palette role that plays each part on this desktop.
QPalette::ColorRole RoleOf(int index)
{
    switch (index) {
    case 1: return QPalette::Window;          // desktop
    case 4: return QPalette::Button;          // menu
    case 5: return QPalette::Base;            // window
    case 6: return QPalette::Shadow;          // window frame
    case 7: return QPalette::ButtonText;      // menu text
    case 8: return QPalette::Text;            // window text
    case 9: return QPalette::HighlightedText; // caption text
    case 13: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 15: return QPalette::Button;          // button face
    case 16: return QPalette::Dark;            // button shadow
    case 17: return QPalette::PlaceholderText; // grey text
    case 18: return QPalette::ButtonText;
    case 20: return QPalette::Light;    // button highlight
    case 21: return QPalette::Shadow;   // dark 3D shadow
    case 22: return QPalette::Midlight; // 3D light
    case 23: return QPalette::ToolTipText;
    case 24: return QPalette::ToolTipBase;
    default: return QPalette::WindowText;
    }
}
} // namespace

QColor ToQColor(TColor color, const QPalette &palette)
{
    if (IsSystemColor(color))
        return palette.color(RoleOf(color & 0xFF));
    const auto bgr = static_cast<std::uint32_t>(color);
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

TColor FromQColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return static_cast<TColor>(std::uint32_t(rgb.red()) | std::uint32_t(rgb.green()) << 8
                               | std::uint32_t(rgb.blue()) << 16);
}
