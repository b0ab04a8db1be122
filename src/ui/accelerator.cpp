/*
 * Clicks a button from code, unless it or a parent is hidden or disabled.
 */
#include "ui/accelerator.h"

#include <QAbstractButton>

void PressAccelerator(QAbstractButton *button)
{
    if (button->isVisible() && button->isEnabled())
        button->click();
}
