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
    void marksShowByShape();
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

namespace {
// Where a marked key's picture differs from the unmarked one.
QList<QPoint> Changed(const QImage &plain, const QImage &marked)
{
    QList<QPoint> changed;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) != marked.pixel(x, y))
                changed << QPoint(x, y);
    return changed;
}
} // namespace

// A mark must not rest on colour: each stands out from the key's face in
// grey as well, and the two differ in where they are drawn, not only in hue.
void TstKeyboard::marksShowByShape()
{
    TPianoKey key;
    key.resize(48, 193);
    key.show();
    auto picture = [&](TKeyMark mark) {
        key.SetMark(mark);
        return key.grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    };
    const QImage plain = picture(TKeyMark::None);
    const QList<QPoint> due = Changed(plain, picture(TKeyMark::Due));
    const QList<QPoint> wrong = Changed(plain, picture(TKeyMark::Wrong));
    QCOMPARE(picture(TKeyMark::None), plain);
    const int area = plain.width() * plain.height();
    QVERIFY2(due.size() > area / 20 && wrong.size() > area / 20,
             qPrintable(QStringLiteral("%1 and %2 of %3 pixels").arg(due.size()).arg(wrong.size()).arg(area)));
    const QSet<QPoint> dueSet(due.cbegin(), due.cend());
    int apart = 0;
    for (const QPoint &p : wrong)
        apart += dueSet.contains(p) ? 0 : 1;
    QVERIFY2(apart > wrong.size() / 10, qPrintable(QStringLiteral("%1 of %2 apart").arg(apart).arg(wrong.size())));
}

QTEST_MAIN(TstKeyboard)
#include "tst_keyboard.moc"
