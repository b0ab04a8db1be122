// The note-ons found in raw MIDI bytes and in Universal MIDI Packets,
// whatever else comes with them.
#include "midi/midi_parser.h"

#include <QTest>

#include <random>

// Drives the two note-on readers with fixed tables and with seeded random input. Raw bytes go
// through a TMidiParser, which keeps a half-read message and the running status between feeds,
// while packets go through UmpNoteOns, which reads one packet per call and returns the words it
// took. Two helpers collect the notes of either kind into lists, so that each test can compare a
// whole input's result at once.
class TstMidiParser : public QObject {
    Q_OBJECT
private slots:
    void rawBytes_data();
    void rawBytes();
    void messageSplitAcrossFeeds();
    void randomBytes();
    void ump_data();
    void ump();
    void randomPackets();
};

namespace {
// The notes in a buffer of packets, walked as the input walks an event's.
QList<int> UmpNotesOf(const QList<std::uint32_t> &words, int *steps = nullptr)
{
    QList<int> notes;
    std::size_t at = 0;
    while (at < std::size_t(words.size())) {
        const std::size_t used = UmpNoteOns(words.constData() + at, std::size_t(words.size()) - at,
                                            [&](std::uint8_t n) { notes << n; });
        // A return of 0 would leave the position where it is and this loop would never end.
        if (used == 0)
            break;
        at += used;
        if (steps)
            ++*steps;
    }
    return notes;
}

// The parser comes in by reference so that its state lasts from one call to the next; the
// split-message test relies on that.
QList<int> NotesOf(TMidiParser &parser, const QByteArray &bytes)
{
    QList<int> notes;
    parser.Feed(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()),
                [&](std::uint8_t n) { notes << n; });
    return notes;
}
} // namespace

void TstMidiParser::rawBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("notes");
    QTest::newRow("note-on") << QByteArray::fromHex("903c64") << QList<int>{60};
    QTest::newRow("any channel") << QByteArray::fromHex("9f4001") << QList<int>{64};
    QTest::newRow("velocity 0 is a note-off") << QByteArray::fromHex("903c00") << QList<int>{};
    QTest::newRow("note-off") << QByteArray::fromHex("803c40") << QList<int>{};
    // One status byte serves four pairs: 60, 62, 64 with velocity 0, and 65. The third is a
    // note-off, so 64 is missing from the result, yet it must not end the running status.
    QTest::newRow("running status") << QByteArray::fromHex("903c40 3e40 4000 4140") << QList<int>{60, 62, 65};
    QTest::newRow("running status after a controller")
        << QByteArray::fromHex("b00740 0a40 903c40") << QList<int>{60};
    QTest::newRow("program change takes one byte") << QByteArray::fromHex("c005 903c40") << QList<int>{60};
    QTest::newRow("channel pressure, then running") << QByteArray::fromHex("d040 41 903c40") << QList<int>{60};
    QTest::newRow("pitch bend") << QByteArray::fromHex("e00040 903e40") << QList<int>{62};
    // Real-time bytes may fall between any two bytes of a message: f8 and fe are passed over and
    // 90 3c 40 still comes together as note 60.
    QTest::newRow("clock inside a note-on") << QByteArray::fromHex("90f83cfe40") << QList<int>{60};
    QTest::newRow("clock and sensing alone") << QByteArray::fromHex("f8fafcfef8") << QList<int>{};
    QTest::newRow("sysex data that look like notes") << QByteArray::fromHex("f07e3c403e40f7") << QList<int>{};
    QTest::newRow("a status byte ends a sysex") << QByteArray::fromHex("f07e903c40") << QList<int>{60};
    QTest::newRow("sysex, then a note") << QByteArray::fromHex("f0010203f7 903c40") << QList<int>{60};
    // The sysex clears the running status, so the closing 3e 40 belongs to no message. Were 90
    // still in force, 62 would follow 60.
    QTest::newRow("no running status after sysex") << QByteArray::fromHex("903c40 f001f7 3e40") << QList<int>{60};
    QTest::newRow("unterminated sysex ends at a status")
        << QByteArray::fromHex("f00102 903c40") << QList<int>{60};
    QTest::newRow("song position's data are not notes") << QByteArray::fromHex("f23c40 f33c") << QList<int>{};
    QTest::newRow("truncated note-on") << QByteArray::fromHex("903c") << QList<int>{};
    // The second 90 drops the waiting 3c; otherwise 60 would turn up beside 64.
    QTest::newRow("truncated, then another") << QByteArray::fromHex("903c 9040 40") << QList<int>{64};
    QTest::newRow("data bytes with no status") << QByteArray::fromHex("3c40 7f7f") << QList<int>{};
    QTest::newRow("undefined status bytes") << QByteArray::fromHex("f4 3c40 f5 f9 fd") << QList<int>{};
    QTest::newRow("empty") << QByteArray() << QList<int>{};
}

void TstMidiParser::rawBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, notes);
    TMidiParser parser;
    QCOMPARE(NotesOf(parser, bytes), notes);
}

void TstMidiParser::messageSplitAcrossFeeds()
{
    TMidiParser parser;
    QCOMPARE(NotesOf(parser, QByteArray::fromHex("903c")), QList<int>{});
    QCOMPARE(NotesOf(parser, QByteArray::fromHex("40")), QList<int>{60});
    // Reset: a half message does not run on into the next event.
    QCOMPARE(NotesOf(parser, QByteArray::fromHex("903e")), QList<int>{});
    // Without this, the first 40 of the next feed would complete 90 3e as note 62, and the 40 40
    // after it would give 64 by running status.
    parser.Reset();
    QCOMPARE(NotesOf(parser, QByteArray::fromHex("40 4040")), QList<int>{});
}

void TstMidiParser::randomBytes()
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
        // Turns each note-on status into the note-off of the same channel, 0x93 into 0x83 for
        // example. Both take two data bytes, so the rest of the stream is still read in the same
        // way.
        for (char &b : bytes)
            if ((std::uint8_t(b) & 0xF0) == 0x90)
                b = char(0x80 | (b & 0x0F));
        // The first parser may have ended with a note-on as its running status, which would make
        // notes of data bytes at the start of this input.
        TMidiParser fresh;
        QCOMPARE(NotesOf(fresh, bytes), QList<int>{});
    }
}

void TstMidiParser::ump_data()
{
    // words: one event's packets; notes: found walking them all; used: the
    // words the first packet takes.
    QTest::addColumn<QList<std::uint32_t>>("words");
    QTest::addColumn<QList<int>>("notes");
    QTest::addColumn<int>("used");
    QTest::newRow("MIDI 1.0 note-on") << QList<std::uint32_t>{0x20913c40} << QList<int>{60} << 1;
    QTest::newRow("MIDI 1.0, group 16, channel 16") << QList<std::uint32_t>{0x2f9f4c01} << QList<int>{76} << 1;
    QTest::newRow("MIDI 1.0 velocity 0") << QList<std::uint32_t>{0x20903c00} << QList<int>{} << 1;
    QTest::newRow("MIDI 1.0 note-off") << QList<std::uint32_t>{0x20803c40} << QList<int>{} << 1;
    // Masked to 7 bits these would be note 43 (key 5) and note 60.
    QTest::newRow("MIDI 1.0 note byte with its high bit") << QList<std::uint32_t>{0x289dabab} << QList<int>{} << 1;
    QTest::newRow("MIDI 1.0 velocity byte with its high bit")
        << QList<std::uint32_t>{0x20903cc0} << QList<int>{} << 1;
    QTest::newRow("MIDI 2.0 note-on") << QList<std::uint32_t>{0x40903e00, 0x80000000} << QList<int>{62} << 2;
    QTest::newRow("MIDI 2.0, group 16, channel 16, velocity 1")
        << QList<std::uint32_t>{0x4f9f4c00, 0x00010000} << QList<int>{76} << 2;
    // Velocity is the upper half of the second word. Here it is 0, and the ffff in the lower half
    // must not be taken for it.
    QTest::newRow("MIDI 2.0 velocity 0, attribute data set")
        << QList<std::uint32_t>{0x40903e00, 0x0000ffff} << QList<int>{} << 2;
    // Attribute type 3 gives a pitch of its own (here 61.5): the key is still the note's.
    QTest::newRow("MIDI 2.0 pitch attribute") << QList<std::uint32_t>{0x40903c03, 0x80007b00} << QList<int>{60} << 2;
    QTest::newRow("MIDI 2.0 note byte with its high bit")
        << QList<std::uint32_t>{0x4090bc00, 0x80000000} << QList<int>{} << 2;
    QTest::newRow("MIDI 2.0 note-off") << QList<std::uint32_t>{0x40803c00, 0x80000000} << QList<int>{} << 2;
    // A packet that needs more words than are left takes what there is, so the walk ends at the
    // end of the event.
    QTest::newRow("MIDI 2.0 cut short") << QList<std::uint32_t>{0x40903e00} << QList<int>{} << 1;
    // The second word is data of the unfinished packet, though by itself it would read as note 62.
    QTest::newRow("128-bit data cut short") << QList<std::uint32_t>{0x50903c40, 0x20903e40} << QList<int>{} << 2;
    QTest::newRow("several in one event")
        << QList<std::uint32_t>{0x20903c40, 0x10f80000, 0x40903e00, 0x80000000, 0x00000000, 0x2f9f4040}
        << QList<int>{60, 62, 64} << 1;
    // Every other type, its first word shaped like a note-on and the rest
    // like MIDI 1.0 note-ons: skipped whole, by the size its type gives.
    constexpr int Size[16] = {1, 1, 0, 2, 0, 4, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4};
    // A size of 0 marks types 2 and 4, the ones that can carry notes, which have rows of their own
    // above.
    for (std::uint32_t type = 0; type < 16; ++type) {
        if (Size[type] == 0)
            continue;
        QList<std::uint32_t> words{type << 28 | 0x00903c40};
        while (words.size() < Size[type])
            words << 0x20903c40;
        QTest::addRow("type %X, %d words", type, Size[type]) << words << QList<int>{} << Size[type];
        // The closing note 64 checks the size from both sides: a skip too short would find 60 in
        // the filler words, and one too long would swallow the 64.
        QTest::addRow("type %X, then a note", type)
            << (words + QList<std::uint32_t>{0x20904040}) << QList<int>{64} << Size[type];
    }
}

void TstMidiParser::ump()
{
    QFETCH(QList<std::uint32_t>, words);
    QFETCH(QList<int>, notes);
    QFETCH(int, used);
    // Looks at the first packet alone, for its length; the notes of the whole event are compared
    // next.
    QCOMPARE(int(UmpNoteOns(words.constData(), std::size_t(words.size()), [](std::uint8_t) {})), used);
    QCOMPARE(UmpNotesOf(words), notes);
}

void TstMidiParser::randomPackets()
{
    std::mt19937 random(25);
    for (int round = 0; round < 500; ++round) {
        QList<std::uint32_t> words(1 + int(random() % 24));
        for (std::uint32_t &w : words) {
            w = std::uint32_t(random());
            // Type and status nibbles are replaced while group, channel and the low 16 bits stay
            // random: 0x7a5c3c40 becomes 0x2a9c3c40 or 0x4a9c3c40. Purely random words would
            // seldom be note-ons.
            if (random() % 2) // half of them shaped like channel-voice note-ons
                w = (random() % 2 ? 0x20000000u : 0x40000000u) | (w & 0x0f0fffff) | 0x00900000;
        }
        // Only notes; the walk ends exactly at the end, a packet at a time.
        int steps = 0;
        const QList<int> notes = UmpNotesOf(words, &steps);
        for (int n : notes)
            QVERIFY(n >= 0 && n <= 127);
        // Each packet takes at least one word, so there can't be more steps than words.
        QVERIFY(steps >= 1 && steps <= words.size());
        // Cut anywhere, the event gives the notes of the packets whole before the cut, no others.
        QList<int> ends, notesBefore; // per packet: where it ends, the notes found up to there
        QList<int> found;
        // Walks the same words again, this time noting where each packet ends, which the cuts
        // below are measured against.
        for (std::size_t at = 0; at < std::size_t(words.size());) {
            at += UmpNoteOns(words.constData() + at, std::size_t(words.size()) - at,
                             [&](std::uint8_t n) { found << n; });
            ends << int(at);
            notesBefore << int(found.size());
        }
        QCOMPARE(found, notes);
        // The ends rise, so the last one not beyond the cut decides. With packets ending at 1, 3
        // and 4 and a note in each, a cut at 2 falls inside the second packet and leaves one note;
        // a cut at 0 leaves none.
        for (int cut = 0; cut <= words.size(); ++cut) {
            int whole = 0;
            for (int i = 0; i < ends.size(); ++i)
                if (ends[i] <= cut)
                    whole = notesBefore[i];
            QCOMPARE(UmpNotesOf(words.first(cut)), notes.first(whole));
        }
        // No note-on status, no note.
        for (std::uint32_t &w : words)
            if (((w >> 20) & 0xf) == 0x9)
                w = (w & 0xff0fffff) | 0x00800000;
        // Type nibbles were left alone, so the packets still divide at the same words; 0x20903c40,
        // for one, is now the note-off 0x20803c40.
        QCOMPARE(UmpNotesOf(words), QList<int>{});
    }
}

// Nothing here needs an event loop, so the tests run without an application object.
QTEST_APPLESS_MAIN(TstMidiParser)
#include "tst_midi_parser.moc"
