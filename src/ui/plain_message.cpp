/*
 * Shows the program's one-button message box, unless a handler sits in the test slot: then the
 * text goes to the handler, no box appears and the call does not wait for a user.
 */
#include "ui/plain_message.h"

#include "text/string_table.h"
#include "ui/test_hook.h"
#include "ui/title_width.h"

#include <QMessageBox>

TPlainMessageHandler SetPlainMessageHandler(TPlainMessageHandler handler)
{
    return std::exchange(TestHook<TPlainMessageHandler>(), std::move(handler));
}

void ShowPlainMessage(QWidget *parent, const QString &text)
{
    if (const auto &handler = TestHook<TPlainMessageHandler>()) {
        handler(parent, text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, GetText(TText::AppTitle), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText); // texts from outside may look like markup
    // Comes before exec, which returns only once the box is closed.
    FitTitle(&box);
    box.exec();
}
