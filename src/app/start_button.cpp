// The Start button: its accelerator letter, taken from its caption, and its
// width, which spans its panel.
#include "app/keyboard.h"
#include "app/main_window.h"
#include "settings/game_settings.h"
#include "ui/accelerator.h"

#include <QPushButton>
#include <QShortcut>

namespace {
// The letter after the first single ampersand of a caption, or 0.
QChar MnemonicLetter(const QString &caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] == u'&') {
            ++i;
            continue;
        }
        return caption[i + 1].toUpper();
    }
    return {};
}
} // namespace

void TMainWindow::CreateAccelerators()
{
    // The letter presses Start at once, with or without Alt, as a digit presses a key.
    for (QShortcut *&shortcut : FStartShortcuts) {
        shortcut = new QShortcut(this);
        connect(shortcut, &QShortcut::activated, this, [this] { PressAccelerator(BtnStart); });
    }
    SetStartAccelerator(BtnStart->text());
}

void TMainWindow::SetStartAccelerator(const QString &caption)
{
    BtnStart->setText(caption);
    BtnStart->setShortcut(QKeySequence());
    const QChar letter = MnemonicLetter(caption);
    const int key = letter.isNull() ? 0 : letter.unicode();
    FStartShortcuts[0]->setKey(key ? QKeySequence(key) : QKeySequence());
    FStartShortcuts[1]->setKey(key ? QKeySequence(Qt::ALT | key) : QKeySequence());
}

void TMainWindow::StretchStartButton()
{
    if (PnlKeys->KeysReady())
        BtnStart->resize(PnlStart->width() - 2 * BtnStart->x(), BtnStart->height());
}

void TMainWindow::LayoutKeys()
{
    StretchStartButton();
    PnlKeys->LayoutKeys(Settings.KeyCount, Settings.BlackKeys);
}
