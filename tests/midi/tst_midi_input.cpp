// The MIDI input in a private PipeWire, against MIDI sources of the tests'
// own in each form this PipeWire offers (MIDI 1.0 bytes; UMP with MIDI 1.0
// or MIDI 2.0 packets, as the ALSA sequencer's ports): what it links and
// when, what it leaves alone, and what it hears.
#include "midi/midi_input.h"
#include "midi/midi_note_key.h"
#include "midi_source.h"
#include "private_servers.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <poll.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

bool WaitFor(const std::function<bool()> &done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// The keys that arrive within `ms`, waiting on the input's eventfd as the UI thread does.
QList<int> KeysWithin(TMidiInput &input, int ms, QList<qint64> *stamps = nullptr)
{
    QList<int> keys;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        pollfd p{input.WakeFd(), POLLIN, 0};
        poll(&p, 1, int(ms - timer.elapsed()) + 1);
        input.Drain();
        TMidiNote note;
        while (input.PopNote(note)) {
            keys << note.Key;
            if (stamps)
                *stamps << note.AtNs;
        }
    }
    return keys;
}

// A new link carries events some cycles after it shows: sends a black note
// (no key) until one arrives.
bool WaitLive(TMidiInput &input, TMidiSource &source)
{
    const int seen = input.EventsSeen();
    return WaitFor([&] {
        source.Send({0x90, 61, 1}, 0, 50);
        return input.EventsSeen() > seen;
    });
}

void AddFormRows()
{
    QTest::addColumn<int>("form");
    for (TMidiForm form : TMidiSource::Forms())
        QTest::newRow(TMidiSource::FormName(form)) << int(form);
}

} // namespace

class TstMidiInput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sourcesBeforeAndAfterStartAreLinked_data() { AddFormRows(); }
    void sourcesBeforeAndAfterStartAreLinked();
    void everyFormAtOnce();
    void vanishedSourceIsUnlinkedWithoutHarm_data() { AddFormRows(); }
    void vanishedSourceIsUnlinkedWithoutHarm();
    void playersUnlinkStands_data() { AddFormRows(); }
    void everyLinkGoneThenMore_data() { AddFormRows(); }
    void everyLinkGoneThenMore();
    void playersUnlinkStands();
    void notesArriveStampedWithTheirCycle_data() { AddFormRows(); }
    void notesArriveStampedWithTheirCycle();
    void hostileBytes_data();
    void hostileBytes();
    void hostilePackets_data();
    void hostilePackets();
    void noServer();

private:
    QString Links() const;
    bool Linked(const QString &source) const { return Links().contains(source + ":output\n  |-> cantorel:input"); }
    TMidiSource *HostileSource(TMidiForm form);

    QTemporaryDir dir;
    std::unique_ptr<TPrivatePipeWire> server;
    // Kept from row to row of one hostile test, made afresh for the next.
    QByteArray hostileFunction;
    std::unique_ptr<TMidiInput> hostileInput;
    std::map<int, std::unique_ptr<TMidiSource>> hostileSources;
};

void TstMidiInput::initTestCase()
{
    if (!TPrivatePipeWire::Installed())
        QSKIP("PipeWire and WirePlumber are not installed");
    server = std::make_unique<TPrivatePipeWire>(dir.path() + "/pw");
    QVERIFY(server->Start());
    server->UseIt();
}

QString TstMidiInput::Links() const
{
    QProcess p;
    p.start("pw-link", {"-l", "-o"});
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void TstMidiInput::sourcesBeforeAndAfterStartAreLinked()
{
    QFETCH(int, form);
    TMidiSource before("kbd_before", TMidiForm(form));
    QVERIFY(WaitFor([&] { return Links().contains("kbd_before:output"); }));
    TMidiInput input;
    QVERIFY(WaitFor([&] { return input.State() == TMidiInput::TState::Running; }));
    QVERIFY2(WaitFor([&] { return Linked("kbd_before"); }), qPrintable(Links()));
    TMidiSource after("kbd_after", TMidiForm(form));
    QVERIFY2(WaitFor([&] { return Linked("kbd_after"); }), qPrintable(Links()));
    QVERIFY(WaitFor([&] { return input.Sources().size() == 2; }));
    QVERIFY(WaitLive(input, before));
    QVERIFY(WaitLive(input, after));
    // One at a time: PipeWire may hand over one link's events a cycle later than another's.
    QVERIFY(before.Send({0x90, 60, 100}) >= 0);
    QCOMPARE(KeysWithin(input, 300), QList<int>{1});
    QVERIFY(after.Send({0x9f, 76, 1}) >= 0);
    QCOMPARE(KeysWithin(input, 300), QList<int>{10});
}

void TstMidiInput::everyFormAtOnce()
{
    // One port, each link in its source's own form.
    TMidiInput input;
    std::vector<std::unique_ptr<TMidiSource>> sources;
    for (TMidiForm form : TMidiSource::Forms())
        sources.push_back(std::make_unique<TMidiSource>(std::string("kbd_") + TMidiSource::FormName(form), form));
    for (const auto &source : sources) {
        const QString name = QString::fromLatin1("kbd_") + TMidiSource::FormName(source->Form());
        QVERIFY2(WaitFor([&] { return Linked(name); }), qPrintable(Links()));
        QVERIFY(WaitLive(input, *source));
    }
    QList<int> keys, wanted;
    const std::uint8_t notes[] = {60, 64, 67};
    for (std::size_t i = 0; i < sources.size(); ++i) {
        QVERIFY(sources[i]->Send({0x90, notes[i], 100}) >= 0);
        keys << KeysWithin(input, 200);
        wanted << MidiNoteKey(notes[i]);
    }
    QCOMPARE(keys, wanted);
    const std::vector<std::string> linked = input.Sources();
    for (const auto &source : sources)
        QVERIFY(std::count(linked.begin(), linked.end(),
                           std::string("kbd_") + TMidiSource::FormName(source->Form()))
                == 1);
}

void TstMidiInput::vanishedSourceIsUnlinkedWithoutHarm()
{
    QFETCH(int, form);
    TMidiInput input;
    auto going = std::make_unique<TMidiSource>("kbd_going", TMidiForm(form));
    TMidiSource staying("kbd_staying", TMidiForm(form));
    QVERIFY2(WaitFor([&] { return Linked("kbd_going") && Linked("kbd_staying"); }), qPrintable(Links()));
    QVERIFY(WaitLive(input, *going));
    QVERIFY(WaitLive(input, staying));
    // Gone in the middle of a note: nothing is left to hang, the note is the game's.
    QVERIFY(going->Send({0x90, 64, 100}) >= 0);
    QCOMPARE(KeysWithin(input, 300), QList<int>{3});
    going.reset();
    QVERIFY(WaitFor([&] { return input.Sources().size() == 1; }));
    QCOMPARE(QString::fromStdString(input.Sources().front()), QStringLiteral("kbd_staying"));
    QVERIFY(staying.Send({0x90, 65, 100}) >= 0);
    QCOMPARE(KeysWithin(input, 300), QList<int>{4});
    QCOMPARE(input.State(), TMidiInput::TState::Running);
}

void TstMidiInput::playersUnlinkStands()
{
    QFETCH(int, form);
    TMidiInput input;
    auto source = std::make_unique<TMidiSource>("kbd_patched", TMidiForm(form));
    QVERIFY2(WaitFor([&] { return Linked("kbd_patched"); }), qPrintable(Links()));
    QCOMPARE(QProcess::execute("pw-link", {"-d", "kbd_patched:output", "cantorel:input"}), 0);
    QVERIFY(WaitFor([&] { return input.Sources().empty(); }));
    // Another source coming and going makes the input look again: still not relinked.
    {
        TMidiSource other("kbd_other", TMidiForm(form));
        QVERIFY(WaitFor([&] { return Linked("kbd_other"); }));
    }
    QThread::msleep(300);
    QVERIFY2(!Linked("kbd_patched"), qPrintable(Links()));
    QCOMPARE(KeysWithin(input, 100), QList<int>{});
    // The port goes and comes back: linked again.
    source.reset();
    source = std::make_unique<TMidiSource>("kbd_patched", TMidiForm(form));
    QVERIFY2(WaitFor([&] { return Linked("kbd_patched"); }), qPrintable(Links()));
}

void TstMidiInput::everyLinkGoneThenMore()
{
    // Two keyboards: one unplugged, the other unlinked by the player. Those
    // that come after are linked and heard, can be unplugged in turn, and
    // the input can go while one is linked and playing.
    QFETCH(int, form);
    auto input = std::make_unique<TMidiInput>();
    auto going = std::make_unique<TMidiSource>("kbd_going", TMidiForm(form));
    QVERIFY2(WaitFor([&] { return Linked("kbd_going"); }), qPrintable(Links()));
    QVERIFY(WaitLive(*input, *going));
    TMidiSource unlinked("kbd_unlinked", TMidiForm(form));
    QVERIFY2(WaitFor([&] { return Linked("kbd_unlinked"); }), qPrintable(Links()));
    QVERIFY(WaitLive(*input, unlinked));
    going.reset();
    QCOMPARE(QProcess::execute("pw-link", {"-d", "kbd_unlinked:output", "cantorel:input"}), 0);
    QVERIFY(WaitFor([&] { return input->Sources().empty(); }));
    for (const std::uint8_t note : {60, 62}) {
        TMidiSource coming("kbd_coming", TMidiForm(form));
        QVERIFY2(WaitFor([&] { return Linked("kbd_coming"); }), qPrintable(Links()));
        QVERIFY(WaitLive(*input, coming));
        QVERIFY(coming.Send({0x90, note, 100}) >= 0);
        QCOMPARE(KeysWithin(*input, 200), QList<int>{MidiNoteKey(note)});
        QVERIFY2(!Linked("kbd_unlinked"), qPrintable(Links()));
    }
    QVERIFY(WaitFor([&] { return input->Sources().empty(); }));
    QCOMPARE(input->State(), TMidiInput::TState::Running);
    TMidiSource last("kbd_last", TMidiForm(form));
    QVERIFY2(WaitFor([&] { return Linked("kbd_last"); }), qPrintable(Links()));
    QVERIFY(WaitLive(*input, last));
    input.reset();
    QVERIFY2(WaitFor([&] { return !Links().contains("cantorel:input"); }), qPrintable(Links()));
}

void TstMidiInput::notesArriveStampedWithTheirCycle()
{
    QFETCH(int, form);
    TMidiInput input;
    TMidiSource source("kbd_stamps", TMidiForm(form));
    QVERIFY(WaitFor([&] { return Linked("kbd_stamps"); }));
    QVERIFY(WaitLive(input, source));
    // At frame 0 and 48 of a cycle: 1 ms apart at 48 kHz.
    const qint64 first = source.Send({0x90, 67, 100}, 0);
    const qint64 second = source.Send({0x90, 69, 100}, 48);
    QVERIFY(first > 0 && second > first);
    QList<qint64> stamps;
    QCOMPARE(KeysWithin(input, 300, &stamps), (QList<int>{5, 6}));
    QCOMPARE(stamps[0], first);
    QCOMPARE(stamps[1], second + 1'000'000);
}

void TstMidiInput::hostileBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("note-off") << QByteArray::fromHex("803c40");
    QTest::newRow("velocity 0") << QByteArray::fromHex("903c00");
    QTest::newRow("controllers and program") << QByteArray::fromHex("b07b00b04000c005");
    QTest::newRow("black notes") << QByteArray::fromHex("903d40 3f40 4240");
    QTest::newRow("sysex") << QByteArray::fromHex("f07e7f0901f7");
    QTest::newRow("clock and sensing") << QByteArray::fromHex("f8f8fafefc");
    QTest::newRow("truncated") << QByteArray::fromHex("90");
    QTest::newRow("data without status") << QByteArray::fromHex("3c403e40");
    QTest::newRow("undefined bytes") << QByteArray::fromHex("f4f5f9fd");
    QByteArray noise(200, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 0x9d + 0x41) & 0xff) & ~0x10; // no 0x9n status: no note-on can hide in it
    QTest::newRow("noise") << noise;
    QTest::newRow("empty event") << QByteArray();
}

// A live source of `form` linked to the hostile tests' input, or nullptr. The
// input links to no source of another test: the port's format settles on
// the form of these sources alone, so what they send reaches it unconverted.
TMidiSource *TstMidiInput::HostileSource(TMidiForm form)
{
    if (hostileFunction != QTest::currentTestFunction()) {
        hostileSources.clear();
        hostileInput.reset();
        hostileFunction = QTest::currentTestFunction();
    }
    if (!hostileInput)
        hostileInput = std::make_unique<TMidiInput>();
    std::unique_ptr<TMidiSource> &source = hostileSources[int(form)];
    if (!source) {
        const std::string name = std::string("kbd_hostile_") + TMidiSource::FormName(form);
        source = std::make_unique<TMidiSource>(name, form);
        if (!WaitFor([&] { return Linked(QString::fromStdString(name)); }) || !WaitLive(*hostileInput, *source)) {
            source.reset();
            return nullptr;
        }
    }
    return source.get();
}

void TstMidiInput::hostileBytes()
{
    QFETCH(QByteArray, bytes);
    TMidiSource *source = HostileSource(TMidiForm::Bytes);
    QVERIFY2(source, qPrintable(Links()));
    QVERIFY(source->Send(std::vector<std::uint8_t>(bytes.begin(), bytes.end())) >= 0);
    QCOMPARE(KeysWithin(*hostileInput, 100), QList<int>{});
    // Still listening: a proper note-on next is one key.
    QVERIFY(source->Send({0x90, 62, 100}) >= 0);
    QCOMPARE(KeysWithin(*hostileInput, 200), QList<int>{2});
    QCOMPARE(hostileInput->State(), TMidiInput::TState::Running);
}

void TstMidiInput::hostilePackets_data()
{
    // Events of packets, one list an event, as they come from a UMP port.
    using TEvents = QList<QList<std::uint32_t>>;
    if (TMidiSource::Forms().size() == 1)
        QSKIP("these PipeWire headers know no UMP: the port takes MIDI 1.0 bytes alone");
    QTest::addColumn<int>("form");
    QTest::addColumn<TEvents>("events");
    for (TMidiForm form : TMidiSource::Forms()) {
        if (form == TMidiForm::Bytes)
            continue;
        const auto row = [&](const char *name) {
            return &(QTest::addRow("%s: %s", TMidiSource::FormName(form), name) << int(form));
        };
        // Masked to 7 bits, the note byte 0xAB would be note 43 (G2, key 5).
        *row("MIDI 1.0 note byte with its high bit") << TEvents{{0x289DABAB}};
        *row("MIDI 1.0 velocity byte with its high bit") << TEvents{{0x20903cc0}};
        *row("MIDI 1.0 velocity 0") << TEvents{{0x20903c00}};
        *row("MIDI 2.0 velocity 0") << TEvents{{0x40903c00, 0x0000ffff}};
        *row("MIDI 2.0 note byte with its high bit") << TEvents{{0x4090bc00, 0x80000000}};
        *row("note-offs") << TEvents{{0x20803c40}, {0x40803c00, 0x80000000}};
        // Read on into the next event, the cut packet would take 0x2080... for its velocity.
        *row("MIDI 2.0 cut short, then a note-off") << TEvents{{0x40903c00}, {0x20803d40}};
        *row("data packets whose words look like note-ons")
            << TEvents{{0x30163c40, 0x20903c40}, {0x50903c40, 0x20903c40, 0x40903c00, 0x80000000}};
        *row("utility, system, flex data and stream packets")
            << TEvents{{0x00100000, 0x10f80000, 0xd0903c40, 0x20903c40, 0x20903c40, 0x20903c40},
                       {0xf0903c40, 0x20903c40, 0x20903c40, 0x20903c40}};
        *row("reserved types, sized by their type")
            << TEvents{{0x60903c40, 0x70903c40, 0x80903c40, 0x20903c40, 0xb0903c40, 0x20903c40, 0x20903c40}};
        *row("empty event") << TEvents{{}};
    }
}

void TstMidiInput::hostilePackets()
{
    QFETCH(int, form);
    QFETCH(QList<QList<std::uint32_t>>, events);
    TMidiSource *source = HostileSource(TMidiForm(form));
    QVERIFY2(source, qPrintable(Links()));
    for (const QList<std::uint32_t> &words : events)
        QVERIFY(source->SendWords(std::vector<std::uint32_t>(words.begin(), words.end())) >= 0);
    QCOMPARE(KeysWithin(*hostileInput, 100), QList<int>{});
    QVERIFY(source->SendWords({0x20903e40}) >= 0);
    QCOMPARE(KeysWithin(*hostileInput, 200), QList<int>{2});
    QCOMPARE(hostileInput->State(), TMidiInput::TState::Running);
}

void TstMidiInput::noServer()
{
    const QByteArray saved = qgetenv("PIPEWIRE_RUNTIME_DIR");
    qputenv("PIPEWIRE_RUNTIME_DIR", (dir.path() + "/nothing-here").toLocal8Bit());
    TMidiInput input;
    // The input connects on its own thread: the variable must hold until it has.
    const bool failed = WaitFor([&] { return input.State() == TMidiInput::TState::NoServer; });
    qputenv("PIPEWIRE_RUNTIME_DIR", saved);
    QVERIFY(failed);
    pollfd p{input.WakeFd(), POLLIN, 0};
    QCOMPARE(poll(&p, 1, 0), 1); // the UI thread learns of it
    QVERIFY(input.Sources().empty());
}

QTEST_GUILESS_MAIN(TstMidiInput)
#include "tst_midi_input.moc"
