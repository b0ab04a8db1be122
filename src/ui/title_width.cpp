#include "ui/title_width.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>

int TitleBarWidth(const QString &title)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int barHeight = metrics.height() + 8;
    constexpr int IconAndButtons = 4;
    constexpr int EndMargins = 2 * 8;
    return metrics.horizontalAdvance(title) + IconAndButtons * barHeight + EndMargins;
}

void FitTitle(QMessageBox *box)
{
    // The box sizes itself to its layout at every show, so the room goes to
    // the text's label: the one part whose minimum the layout must honour.
    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    QLayout *layout = box->layout();
    if (!label || !layout)
        return;
    label->setMinimumWidth(0);
    const int missing = TitleBarWidth(box->windowTitle()) - layout->totalMinimumSize().width();
    if (missing > 0)
        label->setMinimumWidth(label->minimumSizeHint().width() + missing);
}
