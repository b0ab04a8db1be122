#pragma once

class QAbstractButton;

// Presses a button for its keyboard accelerator at once, as a click, but
// only a button that could take the focus (shown and enabled).
void PressAccelerator(QAbstractButton *button);
