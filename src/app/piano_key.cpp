/*
 * Paints the whole key by hand: body, outline, caption and focus frame, in that order, so that
 * each lies over the ones before. Colours and shape are worked out afresh at each paint from the
 * focus, the pressed state and the current size.
 */
#include "app/piano_key.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFocusRect>

TPianoKey::TPianoKey(QWidget *parent)
    : QPushButton(parent)
{
    setAutoDefault(true); // Enter on a focused key presses it, as Space does
}

void TPianoKey::SetCaption(const QString &caption)
{
    setText(caption);
    // setText() has just derived a shortcut from the ampersand, Alt+1 for "&1", so the clearing
    // has to come second. The text keeps its ampersand, which paintEvent() draws as an underline.
    setShortcut(QKeySequence());
}

void TPianoKey::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    // Lit while the window's focus rests here, even if another program is active:
    // a melody playing behind another window still shows on the keys.
    const bool lit = window()->focusWidget() == this;

    QColor face = lit ? pal.color(QPalette::Highlight) : QColor(0xFB, 0xFB, 0xF8);
    if (isDown())
        face = face.darker(115);

    // Half a pixel in on each side puts the one-pixel outline on pixel centres, so antialiasing
    // does not smear it over two.
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Keys narrower than 48 pixels get a tighter curve: 32 wide gives 4.
    const qreal radius = qMin(6.0, width() / 8.0);
    QPainterPath path;
    path.moveTo(body.topLeft());
    path.lineTo(body.topRight());
    path.lineTo(body.right(), body.bottom() - radius);
    path.quadTo(body.bottomRight(), QPointF(body.right() - radius, body.bottom()));
    path.lineTo(body.left() + radius, body.bottom());
    path.quadTo(body.bottomLeft(), QPointF(body.left(), body.bottom() - radius));
    path.closeSubpath();

    QLinearGradient shade(body.topLeft(), body.bottomLeft());
    shade.setColorAt(0.0, face.darker(108));
    shade.setColorAt(0.15, face);
    shade.setColorAt(1.0, face.lighter(104));
    painter.fillPath(path, shade);
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    painter.drawPath(path);

    const QColor textColor = lit ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::ButtonText);
    painter.setPen(textColor);
    const int textHeight = fontMetrics().height();
    const QRect label(0, height() - textHeight - qMax(6, height() / 14), width(), textHeight);
    painter.drawText(label, Qt::AlignCenter | Qt::TextShowMnemonic, text());

    if (lit) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}
