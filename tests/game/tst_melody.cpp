/*
 * Checks that a melody keeps each note as two characters, key and length, and gives them back by
 * number, and that the opening and closing tunes run up and down the eight-key scale.
 */
#include "game/melody.h"

#include <QTest>

class TstMelody : public QObject {
    Q_OBJECT
private slots:
    void encoding_data();
    void encoding();
    void tunesAreTheScale();
};

void TstMelody::encoding_data()
{
    QTest::addColumn<QList<int>>("notes"); // key, units, key, units ...
    QTest::addColumn<QString>("text");
    QTest::newRow("two notes") << QList<int>{1, 3, 2, 3} << "1323";
    // Each value is stored as the character that many places after "0": 48 + 10 is 58, the colon.
    QTest::newRow("key 10 is a colon") << QList<int>{10, 3} << ":3";
    QTest::newRow("repeats allowed") << QList<int>{5, 3, 5, 3, 5, 3} << "535353";
}

void TstMelody::encoding()
{
    QFETCH(QList<int>, notes);
    QFETCH(QString, text);
    TMelody melody;
    for (int i = 0; i < notes.size(); i += 2)
        melody.AppendNote(notes[i], notes[i + 1]);
    QCOMPARE(QString::fromStdString(melody.Text()), text);
    QCOMPARE(melody.NoteCount(), notes.size() / 2);
    // Notes are numbered from 1, so note 2 has its key at index 2 and its length at index 3 of the
    // list.
    for (int i = 1; i <= melody.NoteCount(); ++i) {
        QCOMPARE(int(melody.NoteAt(i)), notes[2 * i - 2]);
        QCOMPARE(int(melody.DurationAt(i)), notes[2 * i - 1]);
    }
}

void TstMelody::tunesAreTheScale()
{
    TMelody opening, closing;
    opening.Assign(OpeningTune);
    closing.Assign(ClosingTune);
    QCOMPARE(opening.NoteCount(), 8);
    for (int i = 1; i <= 8; ++i) {
        QCOMPARE(int(opening.NoteAt(i)), i);
        QCOMPARE(int(closing.NoteAt(i)), 9 - i);
        // Both tunes share one rhythm: 2 units, six times 1, then 3.
        const int units = i == 1 ? 2 : i == 8 ? 3
                                              : 1;
        QCOMPARE(int(opening.DurationAt(i)), units);
        QCOMPARE(int(closing.DurationAt(i)), units);
    }
}

QTEST_APPLESS_MAIN(TstMelody)
#include "tst_melody.moc"
