/*
 * Draws the whole button itself in layers: body, caption, focus frame and, last, the mark over
 * them. The light is not stored: each paint asks the window which widget holds its focus. The mark
 * is stored, and changing it both repaints the key and renews the description for screen readers.
 */
#include "app/piano_key.h"

#include "text/string_table.h"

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
    // Has to follow setText(), which makes a shortcut out of the ampersand each time it is called.
    setShortcut(QKeySequence());
}

void TPianoKey::SetMark(TKeyMark mark)
{
    if (mark == FMark)
        return;
    FMark = mark;
    Relabel();
    update();
}

void TPianoKey::Relabel()
{
    // The description is stored as finished text, so a change of language needs this run again
    // even though the mark stays the same.
    switch (FMark) {
    case TKeyMark::None:
        setAccessibleDescription(QString());
        break;
    case TKeyMark::Due:
        setAccessibleDescription(GetText(TText::KeyDue));
        break;
    case TKeyMark::Wrong:
        setAccessibleDescription(GetText(TText::KeyWrong));
        break;
    }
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

    // Half a pixel in on each side, so that the one pixel outline centred on this edge fills whole
    // pixels and is not cut off.
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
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
    // The gap under the digit grows with the key: 6 pixels up to a height of 97, 10 at 140.
    const QRect label(0, height() - textHeight - qMax(6, height() / 14), width(), textHeight);
    painter.drawText(label, Qt::AlignCenter | Qt::TextShowMnemonic, text());

    if (lit) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
    PaintMark(painter);
}

void TPianoKey::PaintMark(QPainter &painter) const
{
    if (FMark == TKeyMark::None)
        return;
    // A thick outline inside the edge, and in the upper part, clear of the
    // digit, a tick for the key that was due or a cross for the wrong one:
    // their shapes tell them apart without their colours.
    const bool due = FMark == TKeyMark::Due;
    const QColor ink = due ? QColor(0x1A, 0x7F, 0x37) : QColor(0xC0, 0x1C, 0x28);
    // A width of 36 gives 3 pixels; keys narrower than 24 stay at 2 and those wider than 48 at 4.
    const qreal pen = qBound(2.0, width() / 12.0, 4.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ink, pen, due ? Qt::SolidLine : Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawRect(QRectF(rect()).adjusted(pen, pen, -pen, -pen));

    // The smaller limit wins: a key of 40 by 160 gets a box of 24, from 8 across and 19.2 down to
    // 43.2, well above the digit.
    const qreal side = qMin(width() * 0.6, height() * 0.25);
    const QRectF box(QPointF((width() - side) / 2, height() * 0.12), QSizeF(side, side));
    painter.setPen(QPen(ink, qMax(2.5, side / 7), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (due) {
        const QPointF tick[] = {{box.left(), box.top() + side * 0.55},
                                {box.left() + side * 0.38, box.bottom() - side * 0.1},
                                {box.right(), box.top() + side * 0.1}};
        painter.drawPolyline(tick, 3);
    } else {
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
    }
}
