// The on-screen keyboard: its keys, their layout, the clicks that reach the
// game, and the digit and letter accelerators that press them at once.
#include "app/main_window.h"
#include "app/piano_key.h"
#include "settings/game_settings.h"

#include <QPushButton>
#include <QShortcut>

namespace {
constexpr int KeyDesignLeft = 8;
constexpr int KeyDesignTop = 8;
constexpr int KeyDesignWidth = 48;
constexpr int KeyDesignHeight = 193;

// Which white key each black key follows (none after E, B and the tenth key),
// with its design left.
constexpr struct {
    int key;
    int left;
} BlackKeyDesign[] = {{1, 42}, {2, 90}, {4, 187}, {5, 234}, {6, 283}, {8, 379}, {9, 426}};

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

void TMainWindow::CreateKeyboard(QWidget *client)
{
    PnlKeys = new TPanel(client);
    PnlKeys->setObjectName(QStringLiteral("PnlKeys"));
    PnlKeys->SetColorRole(QPalette::Base);
    PnlKeys->installEventFilter(this);

    static const char *const Notes[10] = {"C5", "D5", "E5", "F5", "G5", "A5", "B5", "C6", "D6", "E6"};
    for (int i = 0; i < 10; ++i) {
        auto *key = new TPianoKey(PnlKeys);
        key->setObjectName(QStringLiteral("Key%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        key->setGeometry(KeyDesignLeft + KeyDesignWidth * i, KeyDesignTop, KeyDesignWidth, KeyDesignHeight);
        key->SetCaption(i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("&0"));
        key->setAccessibleName(QStringLiteral("%1 (%2)").arg(QLatin1String(Notes[i])).arg((i + 1) % 10));
        connect(key, &QPushButton::clicked, this, [this, key] { KeyClick(key); });
        KeyButtons[i] = key;
    }
    // Black keys lie above the white keys and swallow clicks on their area.
    for (const auto &design : BlackKeyDesign) {
        auto *black = new TPanel(PnlKeys);
        black->setObjectName(QStringLiteral("BlackKey%1").arg(design.key, 2, 10, QLatin1Char('0')));
        black->setGeometry(design.left, KeyDesignTop, 28, 120);
        black->SetBevels(TPanel::Bevel::None, TPanel::Bevel::Raised, 3);
        black->SetColorRole(QPalette::Shadow);
        // The dark 3D shadow of many desktop styles is a mid grey; a black key wants ebony.
        QPalette ebony = black->palette();
        const QColor shadow = ebony.color(QPalette::Shadow);
        if (shadow.lightness() > 60)
            ebony.setColor(QPalette::Shadow, shadow.darker(100 * shadow.lightness() / 40));
        black->setPalette(ebony);
        black->setAttribute(Qt::WA_NoMousePropagation);
        black->raise();
        BlackKeyPanels[design.key - 1] = black;
    }
}

void TMainWindow::CreateAccelerators()
{
    // Digits press keys at once, with or without Alt, main row or keypad.
    // Qt's own mnemonics animate the click and deliver it ~100 ms late.
    for (int i = 0; i < 10; ++i) {
        for (QKeySequence sequence : {QKeySequence(DigitKeys[i]), QKeySequence(Qt::ALT | DigitKeys[i])}) {
            auto *shortcut = new QShortcut(sequence, this);
            connect(shortcut, &QShortcut::activated, this, [this, i] { PressAccelerator(KeyButtons[i]); });
        }
    }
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

void TMainWindow::PressAccelerator(QAbstractButton *button)
{
    // An accelerator presses only what could take the focus.
    if (button->isVisible() && button->isEnabled())
        button->click();
}

void TMainWindow::LayoutKeys()
{
    if (!FKeysReady)
        return;
    StretchStart();

    for (TPianoKey *key : KeyButtons)
        key->hide();
    for (TPanel *black : BlackKeyPanels)
        if (black)
            black->hide();

    const int n = Settings.KeyCount;
    if (n == 0)
        return;
    // Key 1 keeps its design left and top, which are the margins.
    const int left = KeyDesignLeft;
    const int top = KeyDesignTop;
    const int w = (PnlKeys->width() - left) / n;
    const int h = PnlKeys->height() - 2 * top;
    for (int i = 1; i <= n && i <= 10; ++i) {
        TPianoKey *white = Key(i);
        const int x = left + (i - 1) * w;
        white->setGeometry(x, top, w, h);
        white->show();
        TPanel *black = BlackKey(i);
        if (!Settings.BlackKeys || !black)
            continue;
        int bw = (w * 3) / 5;
        const int bh = (h * 3) / 5;
        const int bx = x + w - bw / 2;
        if (i == n)
            bw /= 2; // the last black key ends flush with the last white key
        black->setGeometry(bx, top, bw, bh);
        black->show();
        black->raise();
    }
}

void TMainWindow::StretchStart()
{
    BtnStart->resize(PnlStart->width() - 2 * BtnStart->x(), BtnStart->height());
}

bool TMainWindow::FindKey(QObject *sender, std::uint8_t &key) const
{
    key = 1;
    while (KeyButtons[key - 1] != sender && key < 10)
        ++key;
    return KeyButtons[key - 1] == sender;
}

void TMainWindow::KeyClick(QObject *sender)
{
    std::uint8_t key = 0;
    if (FindKey(sender, key))
        FGame.KeyClick(key);
}
