#include "ui/plain_message.h"

#include "text/string_table.h"
#include "ui/title_width.h"

#include <QMessageBox>

namespace {
PlainMessageHandler &handlerSlot()
{
    static PlainMessageHandler handler;
    return handler;
}
} // namespace

PlainMessageHandler SetPlainMessageHandler(PlainMessageHandler handler)
{
    return std::exchange(handlerSlot(), std::move(handler));
}

void ShowPlainMessage(QWidget *parent, const QString &text)
{
    if (const auto &handler = handlerSlot()) {
        handler(parent, text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, GetText(TText::AppTitle), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText); // texts from outside may look like markup
    FitTitle(&box);
    box.exec();
}
