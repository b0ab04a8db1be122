// The keyboard on its own, with no window and no settings: it lays out what
// it is told, and a change of size keeps what it was last told.
#include "app/keyboard.h"
#include "app/piano_key.h"

#include <QtTest>

class TstKeyboard : public QObject {
    Q_OBJECT
private slots:
    void laysOutWhatItIsTold_data();
    void laysOutWhatItIsTold();
    void waitsUntilReady();
};

void TstKeyboard::laysOutWhatItIsTold_data()
{
    QTest::addColumn<int>("keyCount");
    QTest::addColumn<bool>("blackKeys");
    QTest::newRow("fewest, with black keys") << 3 << true;
    QTest::newRow("eight, without") << 8 << false;
    QTest::newRow("all ten, with") << 10 << true;
}

void TstKeyboard::laysOutWhatItIsTold()
{
    QFETCH(int, keyCount);
    QFETCH(bool, blackKeys);
    QWidget top;
    TKeyboard keyboard(&top);
    keyboard.resize(488, 209);
    top.show();
    keyboard.SetKeysReady();
    keyboard.LayoutKeys(keyCount, blackKeys);

    // A new size lays the keys out again as last asked, across the new width.
    for (const int width : {488, 800}) {
        keyboard.resize(width, 209);
        const int keyWidth = (width - 8) / keyCount;
        for (int i = 1; i <= 10; ++i) {
            QCOMPARE(keyboard.Key(i)->isVisible(), i <= keyCount);
            if (i <= keyCount)
                QCOMPARE(keyboard.Key(i)->geometry(), QRect(8 + (i - 1) * keyWidth, 8, keyWidth, 209 - 16));
            if (TPanel *black = keyboard.BlackKey(i))
                QCOMPARE(black->isVisible(), blackKeys && i <= keyCount);
        }
    }
}

void TstKeyboard::waitsUntilReady()
{
    QWidget top;
    TKeyboard keyboard(&top);
    keyboard.resize(488, 209);
    top.show();
    const QRect design = keyboard.Key(10)->geometry();
    keyboard.LayoutKeys(3, false);
    keyboard.resize(600, 209);
    QVERIFY(keyboard.Key(10)->isVisible());
    QCOMPARE(keyboard.Key(10)->geometry(), design);
}

QTEST_MAIN(TstKeyboard)
#include "tst_keyboard.moc"
