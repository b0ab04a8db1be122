/*
 * Builds ten white keys and seven black ones at fixed design places, then spreads the wanted
 * number of them over the panel's width. A resize and a new request both end in the private
 * LayoutKeys, which works from the remembered count and black key choice and changes nothing
 * before SetKeysReady. A click goes through KeyClick, which finds the key's number and emits
 * KeyPressed.
 */
#include "app/keyboard.h"

#include "app/piano_key.h"
#include "ui/accelerator.h"

namespace {
constexpr int KeyDesignLeft = 8;
constexpr int KeyDesignTop = 8;
constexpr int KeyDesignWidth = 48;
constexpr int KeyDesignHeight = 193;

// Which white key each black key follows (none after E, B and the tenth key),
// with its design left.
constexpr struct {
    int Key;
    int Left;
} BlackKeyDesign[] = {{1, 42}, {2, 90}, {4, 187}, {5, 234}, {6, 283}, {8, 379}, {9, 426}};
} // namespace

TKeyboard::TKeyboard(QWidget *parent)
    : TPanel(parent)
{
    setObjectName(QStringLiteral("PnlKeys"));
    SetColorRole(QPalette::Base);

    static const char *const Notes[10] = {"C5", "D5", "E5", "F5", "G5", "A5", "B5", "C6", "D6", "E6"};
    for (int i = 0; i < 10; ++i) {
        auto *key = new TPianoKey(this);
        key->setObjectName(QStringLiteral("Key%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        key->setGeometry(KeyDesignLeft + KeyDesignWidth * i, KeyDesignTop, KeyDesignWidth, KeyDesignHeight);
        // The tenth key answers to 0, as in its accessible name, where (9 + 1) % 10 gives 0.
        key->SetCaption(i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("&0"));
        key->setAccessibleName(QStringLiteral("%1 (%2)").arg(QLatin1String(Notes[i])).arg((i + 1) % 10));
        connect(key, &QPushButton::clicked, this, [this, key] { KeyClick(key); });
        FKeys[i] = key;
    }
    // Black keys lie above the white keys and swallow clicks on their area.
    for (const auto &design : BlackKeyDesign) {
        auto *black = new TPanel(this);
        black->setObjectName(QStringLiteral("BlackKey%1").arg(design.Key, 2, 10, QLatin1Char('0')));
        black->setGeometry(design.Left, KeyDesignTop, 28, 120);
        black->SetBevels(TPanel::TBevel::None, TPanel::TBevel::Raised, 3);
        black->SetColorRole(QPalette::Shadow);
        // The dark 3D shadow of many desktop styles is a mid grey; a black key wants ebony.
        QPalette ebony = black->palette();
        const QColor shadow = ebony.color(QPalette::Shadow);
        // The factor is a percentage that divides the brightness: a grey of 160 gets 400 and comes
        // out at 40. Shadows of 60 or less stay as they are.
        if (shadow.lightness() > 60)
            ebony.setColor(QPalette::Shadow, shadow.darker(100 * shadow.lightness() / 40));
        black->setPalette(ebony);
        black->setAttribute(Qt::WA_NoMousePropagation);
        black->raise();
        FBlackKeys[design.Key - 1] = black;
    }
}

void TKeyboard::SetKeysReady()
{
    FKeysReady = true;
}

void TKeyboard::resizeEvent(QResizeEvent *event)
{
    TPanel::resizeEvent(event);
    LayoutKeys();
}

void TKeyboard::LayoutKeys(int keyCount, bool blackKeys)
{
    FKeyCount = keyCount;
    FShowBlackKeys = blackKeys;
    LayoutKeys();
}

void TKeyboard::LayoutKeys()
{
    if (!FKeysReady)
        return;
    // All go first, or keys beyond a smaller count would stay visible.
    for (TPianoKey *key : FKeys)
        key->hide();
    for (TPanel *black : FBlackKeys)
        if (black)
            black->hide();

    const int n = FKeyCount;
    // The count is 0 until a layout is first asked for, and the width is divided by it below.
    if (n == 0)
        return;
    // Key 1 keeps its design left and top, which are the margins.
    const int left = KeyDesignLeft;
    const int top = KeyDesignTop;
    const int w = (width() - left) / n;
    const int h = height() - 2 * top;
    for (int i = 1; i <= n && i <= 10; ++i) {
        TPianoKey *white = Key(i);
        const int x = left + (i - 1) * w;
        white->setGeometry(x, top, w, h);
        white->show();
        TPanel *black = BlackKey(i);
        if (!FShowBlackKeys || !black)
            continue;
        int bw = (w * 3) / 5;
        const int bh = (h * 3) / 5;
        // Centred on the boundary, so worked out before the last key is halved. With 5 keys on 498
        // pixels, w is 98 and bw 58: key 5 starts at 400 and its black key at 469, which at half
        // width, 29, ends at 498.
        const int bx = x + w - bw / 2;
        if (i == n)
            bw /= 2; // the last black key ends flush with the last white key
        black->setGeometry(bx, top, bw, bh);
        black->show();
        black->raise();
    }
}

bool TKeyboard::FindKey(QObject *sender, std::uint8_t &key) const
{
    key = 1;
    // The search also stops at the tenth key without a match, so the comparison after it decides;
    // key is left at 10 when nothing was found.
    while (FKeys[key - 1] != sender && key < 10)
        ++key;
    return FKeys[key - 1] == sender;
}

void TKeyboard::PressKey(std::uint8_t key)
{
    if (key >= 1 && key <= 10)
        PressAccelerator(FKeys[key - 1]);
}

void TKeyboard::ClearMarks()
{
    for (TPianoKey *key : FKeys)
        key->SetMark(TKeyMark::None);
}

void TKeyboard::Relabel()
{
    for (TPianoKey *key : FKeys)
        key->Relabel();
}

void TKeyboard::KeyClick(QObject *sender)
{
    std::uint8_t key = 0;
    if (FindKey(sender, key))
        emit KeyPressed(key);
}
