#include "ui/dialog_form.h"

#include <QFont>
#include <QScreen>

void SetupDialogForm(QDialog *dialog, const char *name, QSize clientSize)
{
    dialog->setObjectName(QLatin1String(name));
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog->setFixedSize(clientSize);
    QFont font(QStringLiteral("MS Sans Serif"));
    // Where the designed face is missing, a face of Arial's metrics keeps the
    // captions inside their boxes better than the desktop's default face.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setPixelSize(11);
    dialog->setFont(font);
}

void CentreOnScreen(QDialog *dialog)
{
    QWidget *parent = dialog->parentWidget();
    const QScreen *screen = parent ? parent->screen() : dialog->screen();
    if (!screen)
        return;
    QRect frame = dialog->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    dialog->move(frame.topLeft());
}
