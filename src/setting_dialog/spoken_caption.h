#pragma once

#include <QString>

// A caption as a screen reader should say it: without the accelerator's
// mark ("&&" stays one "&") and without the blanks that only line it up
// with its neighbours on screen, so " &3" is spoken "3".
QString SpokenCaption(const QString &caption);
