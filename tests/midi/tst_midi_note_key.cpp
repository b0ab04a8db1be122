// Which on-screen key a MIDI note plays.
#include "midi/midi_note_key.h"

#include <QTest>

// Checks MidiNoteKey over the byte range in two ways. A table pins single notes to the key each
// must give, 0 standing for no key, and a sweep then goes through the octaves that are folded to
// confirm that no white note is lost, doubled or out of order.
class TstMidiNoteKey : public QObject {
    Q_OBJECT
private slots:
    void noteToKey_data();
    void noteToKey();
    void everyNoteIsAKeyOrNone();
};

void TstMidiNoteKey::noteToKey_data()
{
    QTest::addColumn<int>("note");
    QTest::addColumn<int>("key");
    // The white notes from middle C up to E: keys 1 ... 10.
    const int whites[10] = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76};
    for (int i = 0; i < 10; ++i)
        QTest::addRow("white %d", whites[i]) << whites[i] << i + 1;
    QTest::newRow("C#4 black") << 61 << 0;
    QTest::newRow("A#4 black") << 70 << 0;
    QTest::newRow("D#5 black") << 75 << 0;
    // Outside 60 ... 76, whole octaves down or up into 60 ... 71.
    QTest::newRow("F5 is F4") << 77 << 4;
    QTest::newRow("G5 is G4") << 79 << 5;
    QTest::newRow("C6 is C4") << 84 << 1;
    QTest::newRow("B3 is B4") << 59 << 7;
    QTest::newRow("C3 is C4") << 48 << 1;
    QTest::newRow("E2 is E4") << 40 << 3;
    QTest::newRow("lowest C") << 0 << 1;
    QTest::newRow("highest G") << 127 << 5;
    QTest::newRow("F#5 black") << 78 << 0;
    QTest::newRow("A#-1 black") << 10 << 0;
    QTest::newRow("not a note") << 128 << 0;
    QTest::newRow("byte 255") << 255 << 0;
}

void TstMidiNoteKey::noteToKey()
{
    QFETCH(int, note);
    QFETCH(int, key);
    // The table holds int, narrowed here to the byte the function takes; 128 and 255 still fit, so
    // they arrive unchanged and must give 0.
    QCOMPARE(int(MidiNoteKey(std::uint8_t(note))), key);
}

void TstMidiNoteKey::everyNoteIsAKeyOrNone()
{
    // Each octave outside 60 ... 76 gives keys 1 ... 7 once each, black notes none.
    for (int octave = 0; octave < 128; octave += 12) {
        // From 72 the white notes give 8, 9, 10, 4, 5, 6, 7, not 1 to 7.
        if (octave == 60 || octave == 72)
            continue;
        QList<int> keys;
        for (int n = octave; n < octave + 12 && n < 128; ++n)
            if (MidiNoteKey(std::uint8_t(n)))
                keys << MidiNoteKey(std::uint8_t(n));
        // The last octave stops at 127, a G, and so has too few notes for the full list.
        if (octave + 12 <= 128)
            QCOMPARE(keys, (QList<int>{1, 2, 3, 4, 5, 6, 7}));
    }
}

QTEST_APPLESS_MAIN(TstMidiNoteKey)
#include "tst_midi_note_key.moc"
