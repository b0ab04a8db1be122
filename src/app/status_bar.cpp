#include "app/status_bar.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

namespace {
struct TPanelDesign {
    Qt::Alignment Alignment;
    bool Lowered;
    const char *Text;
    int Width;
};

constexpr TPanelDesign Panels[StatusPanelCount] = {
    {Qt::AlignHCenter, true, "", 24},
    {Qt::AlignLeft, false, "", 40}, // the labels come with the relabelling
    {Qt::AlignRight, false, "", 40},
    {Qt::AlignHCenter, true, "", 24},
    {Qt::AlignRight, false, "", 70},
    {Qt::AlignHCenter, true, "", 24},
    {Qt::AlignLeft, false, " ", 50},
};

// A font inherits every property it leaves unset from the window's font, so
// each one is set here: only face and height differ from a plain font.
QFont OwnFont()
{
    const QFont plain;
    QFont font(QStringLiteral("Arial Narrow"));
    font.setPixelSize(13);
    font.setStyleName(QString());
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    font.setUnderline(false);
    font.setOverline(false);
    font.setStrikeOut(false);
    font.setStretch(QFont::AnyStretch);
    font.setCapitalization(QFont::MixedCase);
    font.setLetterSpacing(plain.letterSpacingType(), plain.letterSpacing());
    font.setWordSpacing(plain.wordSpacing());
    font.setKerning(plain.kerning());
    font.setFixedPitch(plain.fixedPitch());
    font.setStyleHint(plain.styleHint(), plain.styleStrategy());
    font.setHintingPreference(plain.hintingPreference());
    return font;
}
} // namespace

TStatusBar::TStatusBar(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(26);
    setFont(OwnFont());
    UseSystemTextColours();
    // Panels keep their places and widths: a window narrower than all of
    // them cuts the last ones at its edge instead of sliding them together.
    // No layout, so the panels ask nothing of the window's minimum width.
    int left = 2;
    for (int i = 0; i < StatusPanelCount; ++i) {
        auto *panel = new QLabel(QString::fromLatin1(Panels[i].Text), this);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setGeometry(left, 3, Panels[i].Width, 20);
        left += Panels[i].Width + 2;
        panel->setAlignment(Panels[i].Alignment | Qt::AlignVCenter);
        if (Panels[i].Lowered)
            panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAccessibleName(panel->text().trimmed()); // the spacer's blank is not read
        FPanels[i] = panel;
    }
}

QString TStatusBar::PanelText(TStatusPanel panel) const
{
    return Panel(panel)->text();
}

void TStatusBar::SetPanelText(TStatusPanel panel, const QString &text)
{
    Panel(panel)->setText(text);
    Panel(panel)->setAccessibleName(text.trimmed());
}

void TStatusBar::UseSystemTextColours()
{
    // Set role by role: a palette set whole still inherits the window's text colour.
    const QPalette system = QApplication::palette();
    QPalette own = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            own.setColor(group, role, system.color(group, role));
    setPalette(own);
}

void TStatusBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange)
        UseSystemTextColours();
}
