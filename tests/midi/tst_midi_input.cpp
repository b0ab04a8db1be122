// The MIDI input in a private PipeWire, against MIDI sources of the tests'
// own: what it links and when, what it leaves alone, and what it hears.
#include "midi/midi_input.h"
#include "midi_source.h"
#include "../sound/private_servers.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <poll.h>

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

} // namespace

class TestMidiInput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sourcesBeforeAndAfterStartAreLinked();
    void vanishedSourceIsUnlinkedWithoutHarm();
    void playersUnlinkStands();
    void notesArriveStampedWithTheirCycle();
    void hostileBytes_data();
    void hostileBytes();
    void noServer();

private:
    QString Links() const;
    bool Linked(const QString &source) const { return Links().contains(source + ":output\n  |-> cantorel:input"); }

    QTemporaryDir dir;
    std::unique_ptr<PrivatePipeWire> server;
};

void TestMidiInput::initTestCase()
{
    if (!PrivatePipeWire::installed())
        QSKIP("PipeWire and WirePlumber are not installed");
    server = std::make_unique<PrivatePipeWire>(dir.path() + "/pw");
    QVERIFY(server->start());
    server->useIt();
}

QString TestMidiInput::Links() const
{
    QProcess p;
    p.start("pw-link", {"-l", "-o"});
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void TestMidiInput::sourcesBeforeAndAfterStartAreLinked()
{
    TMidiSource before("kbd_before");
    QVERIFY(WaitFor([&] { return Links().contains("kbd_before:output"); }));
    TMidiInput input;
    QVERIFY(WaitFor([&] { return input.State() == TMidiInput::TState::Running; }));
    QVERIFY2(WaitFor([&] { return Linked("kbd_before"); }), qPrintable(Links()));
    TMidiSource after("kbd_after");
    QVERIFY2(WaitFor([&] { return Linked("kbd_after"); }), qPrintable(Links()));
    QVERIFY(WaitFor([&] { return input.Sources().size() == 2; }));
    QVERIFY(WaitLive(input, before));
    QVERIFY(WaitLive(input, after));
    QVERIFY(before.Send({0x90, 60, 100}) >= 0);
    QVERIFY(after.Send({0x9f, 76, 1}) >= 0);
    QCOMPARE(KeysWithin(input, 300), (QList<int>{1, 10}));
}

void TestMidiInput::vanishedSourceIsUnlinkedWithoutHarm()
{
    TMidiInput input;
    auto going = std::make_unique<TMidiSource>("kbd_going");
    TMidiSource staying("kbd_staying");
    QVERIFY2(WaitFor([&] { return Linked("kbd_going") && Linked("kbd_staying"); }), qPrintable(Links()));
    QVERIFY(WaitLive(input, *going));
    QVERIFY(WaitLive(input, staying));
    // Gone in the middle of a note: nothing is left to hang, the note is the game's.
    QVERIFY(going->Send({0x90, 64, 100}) >= 0);
    QCOMPARE(KeysWithin(input, 300), QList<int>{3});
    going.reset();
    QVERIFY(WaitFor([&] { return input.Sources().size() == 1; }));
    QCOMPARE(QString::fromStdString(input.Sources().front()), QStringLiteral("kbd_staying:output"));
    QVERIFY(staying.Send({0x90, 65, 100}) >= 0);
    QCOMPARE(KeysWithin(input, 300), QList<int>{4});
    QCOMPARE(input.State(), TMidiInput::TState::Running);
}

void TestMidiInput::playersUnlinkStands()
{
    TMidiInput input;
    auto source = std::make_unique<TMidiSource>("kbd_patched");
    QVERIFY2(WaitFor([&] { return Linked("kbd_patched"); }), qPrintable(Links()));
    QCOMPARE(QProcess::execute("pw-link", {"-d", "kbd_patched:output", "cantorel:input"}), 0);
    QVERIFY(WaitFor([&] { return input.Sources().empty(); }));
    // Another source coming and going makes the input look again: still not relinked.
    {
        TMidiSource other("kbd_other");
        QVERIFY(WaitFor([&] { return Linked("kbd_other"); }));
    }
    QThread::msleep(300);
    QVERIFY2(!Linked("kbd_patched"), qPrintable(Links()));
    QCOMPARE(KeysWithin(input, 100), QList<int>{});
    // The port goes and comes back: linked again.
    source.reset();
    source = std::make_unique<TMidiSource>("kbd_patched");
    QVERIFY2(WaitFor([&] { return Linked("kbd_patched"); }), qPrintable(Links()));
}

void TestMidiInput::notesArriveStampedWithTheirCycle()
{
    TMidiInput input;
    TMidiSource source("kbd_stamps");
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

void TestMidiInput::hostileBytes_data()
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

void TestMidiInput::hostileBytes()
{
    QFETCH(QByteArray, bytes);
    static TMidiInput *input = nullptr;
    static std::unique_ptr<TMidiSource> source;
    if (!input) {
        input = new TMidiInput;
        source = std::make_unique<TMidiSource>("kbd_hostile");
        QVERIFY(WaitFor([&] { return Linked("kbd_hostile"); }));
        QVERIFY(WaitLive(*input, *source));
    }
    QVERIFY(source->Send(std::vector<std::uint8_t>(bytes.begin(), bytes.end())) >= 0);
    QCOMPARE(KeysWithin(*input, 100), QList<int>{});
    // Still listening: a proper note-on next is one key.
    QVERIFY(source->Send({0x90, 62, 100}) >= 0);
    QCOMPARE(KeysWithin(*input, 200), QList<int>{2});
    QCOMPARE(input->State(), TMidiInput::TState::Running);
}

void TestMidiInput::noServer()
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

QTEST_GUILESS_MAIN(TestMidiInput)
#include "tst_midi_input.moc"
