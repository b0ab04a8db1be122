/*
 * Draws a filled panel with up to two nested bevels and a centred caption; the setters only store
 * state and call update(), so paintEvent does all the drawing.
 */
#include "app/panel.h"

#include <QPainter>
#include <qdrawutil.h>

TPanel::TPanel(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TPanel::SetBevels(TBevel outer, TBevel inner, int width)
{
    FOuter = outer;
    FInner = inner;
    FBevelWidth = width;
    update();
}

void TPanel::SetColorRole(QPalette::ColorRole role)
{
    FColorRole = role;
    update();
}

void TPanel::SetCaption(const QString &caption)
{
    // Setting the same text again costs no repaint.
    if (caption == FCaption)
        return;
    FCaption = caption;
    setAccessibleName(caption);
    update();
}

void TPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QRect r = rect();
    painter.fillRect(r, palette().color(FColorRole));
    for (TBevel bevel : {FOuter, FInner}) {
        if (bevel == TBevel::None)
            continue;
        qDrawShadePanel(&painter, r, palette(), bevel == TBevel::Lowered, FBevelWidth);
        // Each bevel drawn shrinks the rectangle for what follows: two bevels of width 2 leave a
        // 32-pixel-high panel 24 for its caption.
        r.adjust(FBevelWidth, FBevelWidth, -FBevelWidth, -FBevelWidth);
    }
    if (!FCaption.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(r, Qt::AlignCenter, FCaption);
    }
}
