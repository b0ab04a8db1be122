// The window's keyboard accelerators: a digit presses its key, the Start
// button's letter presses Start.
#include "app/key_repeat.h"
#include "app/keyboard.h"
#include "app/game_view.h"
#include "ui/accelerator.h"

#include <QPushButton>
#include <QShortcut>

namespace {
constexpr int DigitKeys[10] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5,
                               Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9, Qt::Key_0};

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

void TGameView::CreateAccelerators()
{
    // Digits press keys at once, with or without Alt, main row or keypad.
    // Qt's own mnemonics animate the click and deliver it ~100 ms late.
    // A digit held down is one press, as a piano key held down is one note:
    // each repeat would queue one more note behind it. Released, it counts again.
    FKeyRepeat = new TKeyRepeat(this);
    for (int i = 0; i < 10; ++i) {
        for (QKeySequence sequence : {QKeySequence(DigitKeys[i]), QKeySequence(Qt::ALT | DigitKeys[i])}) {
            auto *shortcut = new QShortcut(sequence, this);
            shortcut->setAutoRepeat(false);
            connect(shortcut, &QShortcut::activated, this, [this, i] {
                if (!FKeyRepeat->Repeating())
                    PnlKeys->PressKey(std::uint8_t(i + 1));
            });
        }
    }
    // The letter presses Start in the same way; the relabelling sets it.
    for (QShortcut *&shortcut : FStartShortcuts) {
        shortcut = new QShortcut(this);
        connect(shortcut, &QShortcut::activated, this, [this] { PressAccelerator(BtnStart); });
    }
}

void TGameView::SetStartAccelerator(const QString &caption)
{
    BtnStart->setText(caption);
    BtnStart->setShortcut(QKeySequence());
    const QChar letter = MnemonicLetter(caption);
    const int key = letter.isNull() ? 0 : letter.unicode();
    FStartShortcuts[0]->setKey(key ? QKeySequence(key) : QKeySequence());
    FStartShortcuts[1]->setKey(key ? QKeySequence(Qt::ALT | key) : QKeySequence());
}
