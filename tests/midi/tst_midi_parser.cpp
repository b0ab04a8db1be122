// The note-ons found in raw MIDI bytes and in Universal MIDI Packets,
// whatever else comes with them.
#include "midi/midi_parser.h"

#include <QTest>

#include <random>

class TestMidiParser : public QObject {
    Q_OBJECT
private slots:
    void rawBytes_data();
    void rawBytes();
    void messageSplitAcrossFeeds();
    void randomBytes();
    void ump_data();
    void ump();
};

namespace {
QList<int> NotesOf(TMidiParser &parser, const QByteArray &bytes)
{
    QList<int> notes;
    parser.Feed(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()),
                [&](std::uint8_t n) { notes << n; });
    return notes;
}
} // namespace

void TestMidiParser::rawBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("notes");
    QTest::newRow("note-on") << QByteArray::fromHex("903c64") << QList<int>{60};
    QTest::newRow("any channel") << QByteArray::fromHex("9f4001") << QList<int>{64};
    QTest::newRow("velocity 0 is a note-off") << QByteArray::fromHex("903c00") << QList<int>{};
    QTest::newRow("note-off") << QByteArray::fromHex("803c40") << QList<int>{};
    QTest::newRow("running status") << QByteArray::fromHex("903c40 3e40 4000 4140") << QList<int>{60, 62, 65};
    QTest::newRow("running status after a controller")
        << QByteArray::fromHex("b00740 0a40 903c40") << QList<int>{60};
    QTest::newRow("program change takes one byte") << QByteArray::fromHex("c005 903c40") << QList<int>{60};
    QTest::newRow("channel pressure, then running") << QByteArray::fromHex("d040 41 903c40") << QList<int>{60};
    QTest::newRow("pitch bend") << QByteArray::fromHex("e00040 903e40") << QList<int>{62};
    QTest::newRow("clock inside a note-on") << QByteArray::fromHex("90f83cfe40") << QList<int>{60};
    QTest::newRow("clock and sensing alone") << QByteArray::fromHex("f8fafcfef8") << QList<int>{};
    QTest::newRow("sysex data that look like notes") << QByteArray::fromHex("f07e3c403e40f7") << QList<int>{};
    QTest::newRow("a status byte ends a sysex") << QByteArray::fromHex("f07e903c40") << QList<int>{60};
    QTest::newRow("sysex, then a note") << QByteArray::fromHex("f0010203f7 903c40") << QList<int>{60};
    QTest::newRow("no running status after sysex") << QByteArray::fromHex("903c40 f001f7 3e40") << QList<int>{60};
    QTest::newRow("unterminated sysex ends at a status")
        << QByteArray::fromHex("f00102 903c40") << QList<int>{60};
    QTest::newRow("song position's data are not notes") << QByteArray::fromHex("f23c40 f33c") << QList<int>{};
    QTest::newRow("truncated note-on") << QByteArray::fromHex("903c") << QList<int>{};
    QTest::newRow("truncated, then another") << QByteArray::fromHex("903c 9040 40") << QList<int>{64};
    QTest::newRow("data bytes with no status") << QByteArray::fromHex("3c40 7f7f") << QList<int>{};
    QTest::newRow("undefined status bytes") << QByteArray::fromHex("f4 3c40 f5 f9 fd") << QList<int>{};
    QTest::newRow("empty") << QByteArray() << QList<int>{};
}

void TestMidiParser::rawBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, notes);
    TMidiParser parser;
    QCOMPARE(NotesOf(parser, bytes), notes);
}

void TestMidiParser::messageSplitAcrossFeeds()
{
    TMidiParser parser;
    QCOMPARE(NotesOf(parser, QByteArray::fromHex("903c")), QList<int>{});
    QCOMPARE(NotesOf(parser, QByteArray::fromHex("40")), QList<int>{60});
    // Reset: a half message does not run on into the next event.
    QCOMPARE(NotesOf(parser, QByteArray::fromHex("903e")), QList<int>{});
    parser.Reset();
    QCOMPARE(NotesOf(parser, QByteArray::fromHex("40 4040")), QList<int>{});
}

void TestMidiParser::randomBytes()
{
    // Whatever comes, only notes; and none without a note-on status byte.
    std::mt19937 random(19);
    for (int round = 0; round < 200; ++round) {
        QByteArray bytes(1 + int(random() % 64), '\0');
        for (char &b : bytes)
            b = char(random());
        TMidiParser parser;
        for (int n : NotesOf(parser, bytes))
            QVERIFY(n >= 0 && n <= 127);
        for (char &b : bytes)
            if ((std::uint8_t(b) & 0xF0) == 0x90)
                b = char(0x80 | (b & 0x0F));
        TMidiParser fresh;
        QCOMPARE(NotesOf(fresh, bytes), QList<int>{});
    }
}

void TestMidiParser::ump_data()
{
    QTest::addColumn<QList<std::uint32_t>>("words");
    QTest::addColumn<QList<int>>("notes");
    QTest::addColumn<int>("used");
    QTest::newRow("MIDI 1.0 note-on") << QList<std::uint32_t>{0x20913c40} << QList<int>{60} << 1;
    QTest::newRow("MIDI 1.0 velocity 0") << QList<std::uint32_t>{0x20903c00} << QList<int>{} << 1;
    QTest::newRow("MIDI 1.0 note-off") << QList<std::uint32_t>{0x20803c40} << QList<int>{} << 1;
    QTest::newRow("MIDI 2.0 note-on") << QList<std::uint32_t>{0x40903e00, 0x80000000} << QList<int>{62} << 2;
    QTest::newRow("MIDI 2.0 velocity 0") << QList<std::uint32_t>{0x40903e00, 0x0000ffff} << QList<int>{} << 2;
    QTest::newRow("MIDI 2.0 cut short") << QList<std::uint32_t>{0x40903e00} << QList<int>{} << 1;
    QTest::newRow("sysex7 packet") << QList<std::uint32_t>{0x30163c40, 0x903c4000} << QList<int>{} << 2;
    QTest::newRow("utility") << QList<std::uint32_t>{0x00000000} << QList<int>{} << 1;
    QTest::newRow("128-bit data") << QList<std::uint32_t>{0x50903c40, 0, 0, 0} << QList<int>{} << 4;
}

void TestMidiParser::ump()
{
    QFETCH(QList<std::uint32_t>, words);
    QFETCH(QList<int>, notes);
    QFETCH(int, used);
    QList<int> found;
    QCOMPARE(int(UmpNoteOns(words.constData(), std::size_t(words.size()), [&](std::uint8_t n) { found << n; })),
             used);
    QCOMPARE(found, notes);
}

QTEST_APPLESS_MAIN(TestMidiParser)
#include "tst_midi_parser.moc"
