/*
 * Skips each "&" and copies the character after it unexamined; an "&" ending the text is dropped.
 */
#include "setting_dialog/spoken_caption.h"

QString SpokenCaption(const QString &caption)
{
    QString spoken;
    spoken.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && ++i == caption.size())
            break;
        spoken += caption[i];
    }
    return spoken.trimmed();
}
