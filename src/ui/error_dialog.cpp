/*
 * Puts an error to the user and waits for a yes or no, in a modal box or through a handler. Both
 * functions use the same hook slot, so a handler set here answers later questions.
 */
#include "ui/error_dialog.h"

#include "ui/test_hook.h"
#include "ui/title_width.h"

#include <QMessageBox>
#include <QPushButton>
#include <utility>

TErrorDialogHandler SetErrorDialogHandler(TErrorDialogHandler handler)
{
    return std::exchange(TestHook<TErrorDialogHandler>(), std::move(handler));
}

bool AskErrorOkCancel(QWidget *parent, const QString &text)
{
    if (const auto &handler = TestHook<TErrorDialogHandler>())
        return handler(parent, text);
    // These texts are fixed: they do not follow the interface language.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText); // a path may look like markup
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(cancel);
    FitTitle(&box);
    box.exec();
    // Comparing with the OK button's pointer makes a cancelled or closed box false.
    return box.clickedButton() == ok;
}
