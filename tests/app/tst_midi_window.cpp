// MIDI keyboards in the real main window: without PipeWire the menu says so
// and nothing else changes; with a private PipeWire a note enters where the
// key's digit does, stamped with its graph cycle, and the switch is kept.
#include "app/midi_keys.h"
#include "game/note_frequency.h"
#include "setting_dialog/setting_dialog.h"
#include "midi_source.h"
#include "text/string_table.h"
#include "window_fixture.h"
#include "private_servers.h"
#include "stderr_capture.h"

#include <QAction>
#include <QMenu>
#include <QSettings>

namespace {

// Remembers the time each tone was placed at.
struct TStampingSink : TRecordingToneSink {
    void StartToneAt(std::uint16_t hz, std::int64_t atNs) override
    {
        StartTone(hz);
        stamps.push_back(atNs);
    }
    void StopToneAt(std::int64_t) override { StopTone(); }
    std::vector<std::int64_t> stamps;
};

// The lines the MIDI submenu shows below its switch.
QStringList MenuLines(TMainWindow &w)
{
    const TWindowParts parts(w);
    parts.Open(parts.MnuOptMidi());
    QStringList lines;
    for (QAction *a : parts.MnuOptMidi()->actions())
        if (a != parts.MnuOptMidiInput() && !a->isSeparator())
            lines << a->text();
    return lines;
}

int Starts(const TRecordingToneSink &sink)
{
    return int(std::count_if(sink.Events.begin(), sink.Events.end(), [](const auto &e) { return e.Hz != 0; }));
}

// A new link carries events some cycles after it shows: sends a black note
// (no key) until one arrives.
bool WaitLive(TMidiKeys &keys, TMidiSource &source)
{
    QElapsedTimer timer;
    timer.start();
    const int seen = keys.EventsSeen();
    while (keys.EventsSeen() == seen) {
        if (timer.elapsed() > 5000)
            return false;
        source.Send({0x90, 61, 1}, 0, 50);
        QTest::qWait(10);
    }
    return true;
}

} // namespace

class TstMidiWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { Settings = DefaultSettings; }
    void noPipeWire_data();
    void noPipeWire();
    void switchIsKept();
    void noteEntersWhereTheDigitDoes_data();
    void noteEntersWhereTheDigitDoes();
    void hiddenKeysAndDialogsTakeNoNote();
    void toneKeepsTheCycleTime();
    void restartedServerIsFollowed();
    void floodIsCut_data();
    void floodIsCut();

private:
    bool StartServer();
    QTemporaryDir dir;
    std::unique_ptr<TPrivatePipeWire> server;
};

void TstMidiWindow::noPipeWire_data()
{
    QTest::addColumn<TLanguage>("language");
    QTest::newRow("English") << TLanguage::English;
    QTest::newRow("Dutch") << TLanguage::Dutch;
}

void TstMidiWindow::noPipeWire()
{
    QFETCH(TLanguage, language);
    qputenv("PIPEWIRE_RUNTIME_DIR", (dir.path() + "/no-pipewire").toLocal8Bit());
    qunsetenv("PIPEWIRE_REMOTE");
    TWindowFixture f;
    TMainWindow &w = *f.window;
    const TWindowParts parts(w);
    parts.ApplyLanguage(language);
    QTRY_VERIFY(parts.MidiKeys()->NoServer());
    QCOMPARE(MenuLines(w), QStringList{GetText(TText::MidiNeedsPipeWire, language)});
    QVERIFY(parts.MnuOptMidiInput()->isChecked());
    QCOMPARE(parts.MnuOptMidi()->title(), GetText(TText::MnuOptMidi, language));
    // The game as before: a digit sounds its key.
    QTest::keyClick(&w, Qt::Key_3);
    QCOMPARE(f.tones.Events.front().Hz, NoteFrequency[3]);
}

void TstMidiWindow::switchIsKept()
{
    qputenv("PIPEWIRE_RUNTIME_DIR", (dir.path() + "/no-pipewire").toLocal8Bit());
    TWindowFixture f;
    f.parts.MnuOptMidiInput()->trigger();
    QVERIFY(!f.parts.MidiKeys()->Enabled());
    QVERIFY(!f.parts.MnuOptMidiInput()->isChecked());
    QVERIFY(MenuLines(*f.window).isEmpty()); // off: nothing to list
    QVERIFY(f.window->close());
    QFile file(f.IniPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("\nMidiInput=0"));

    // The next start reads it back, and the switch turns it on again.
    TMainWindow again(QFile::encodeName(f.IniPath()));
    const TWindowParts againParts(again);
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QVERIFY(!againParts.MidiKeys()->Enabled());
    againParts.MnuOptMidiInput()->trigger();
    QVERIFY(againParts.MidiKeys()->Enabled());
    QVERIFY(againParts.MnuOptMidiInput()->isChecked());
}

bool TstMidiWindow::StartServer()
{
    if (!TPrivatePipeWire::Installed())
        return false;
    if (!server) {
        server = std::make_unique<TPrivatePipeWire>(dir.path() + "/pw");
        if (!server->Start())
            return false;
    }
    server->UseIt();
    return true;
}

void TstMidiWindow::noteEntersWhereTheDigitDoes_data()
{
    QTest::addColumn<int>("phase");
    QTest::newRow("free play") << int(TPhase::Idle);
    QTest::newRow("while the melody plays") << int(TPhase::Listening);
    QTest::newRow("the player's turn") << int(TPhase::PlayerTurn);
}

void TstMidiWindow::noteEntersWhereTheDigitDoes()
{
    QFETCH(int, phase);
    if (!StartServer())
        QSKIP("no private PipeWire");
    TMidiSource source("kbd_window");
    // The same key by its digit in one window, by MIDI in another in the
    // same phase: the same tones and the same queue.
    std::pair<int, std::string> outcome[2];
    for (bool midi : {false, true}) {
        TWindowFixture f;
        TMainWindow &w = *f.window;
        const TWindowParts parts(w);
        QTRY_VERIFY_WITH_TIMEOUT(!parts.MidiKeys()->Sources().isEmpty(), 5000);
        QVERIFY(WaitLive(*parts.MidiKeys(), source));
        QCOMPARE(MenuLines(w), QStringList{"kbd_window"});
        if (phase != int(TPhase::Idle)) {
            parts.BtnStart()->click();
            if (phase == int(TPhase::PlayerTurn))
                for (int guard = 0; w.Game().Phase() == TPhase::Listening && guard < 1000; ++guard)
                    w.Game().TimerTimer();
        }
        QCOMPARE(int(w.Game().Phase()), phase);
        const int starts = Starts(f.tones);
        const std::string queue = w.Game().InputQueue();
        if (midi) {
            QVERIFY(source.Send({0x90, 64, 90}) >= 0);
            QTest::qWait(100);
        } else {
            QTest::keyClick(&w, Qt::Key_3);
        }
        outcome[midi] = {Starts(f.tones) - starts, w.Game().InputQueue().substr(queue.size())};
        QCOMPARE(int(w.Game().Phase()), phase);
    }
    QCOMPARE(outcome[1].first, outcome[0].first);
    QCOMPARE(outcome[1].second, outcome[0].second);
}

void TstMidiWindow::hiddenKeysAndDialogsTakeNoNote()
{
    if (!StartServer())
        QSKIP("no private PipeWire");
    TWindowFixture f;
    TMainWindow &w = *f.window;
    const TWindowParts parts(w);
    Settings.KeyCount = 5;
    parts.LayoutKeys();
    TMidiSource source("kbd_hidden");
    QTRY_VERIFY_WITH_TIMEOUT(!parts.MidiKeys()->Sources().isEmpty(), 5000);
    QVERIFY(WaitLive(*parts.MidiKeys(), source));
    QVERIFY(source.Send({0x90, 76, 90}) >= 0); // key 10
    QVERIFY(source.Send({0x90, 61, 90}) >= 0); // C#: no key
    QTest::qWait(150);
    QCOMPARE(Starts(f.tones), 0);
    // A dialog holds the window: the keys take no note.
    parts.SettingDialog()->open();
    QTRY_VERIFY(QApplication::activeModalWidget());
    QVERIFY(source.Send({0x90, 60, 90}) >= 0);
    QTest::qWait(150);
    QCOMPARE(Starts(f.tones), 0);
    parts.SettingDialog()->reject();
    QVERIFY(source.Send({0x90, 60, 90}) >= 0);
    QTRY_COMPARE(Starts(f.tones), 1);
    QCOMPARE(f.tones.Events.back().Hz, NoteFrequency[1]);
}

void TstMidiWindow::toneKeepsTheCycleTime()
{
    if (!StartServer())
        QSKIP("no private PipeWire");
    TStampingSink sink;
    TWindowFixture f(false, &sink);
    TMidiSource source("kbd_stamp");
    QTRY_VERIFY_WITH_TIMEOUT(!f.parts.MidiKeys()->Sources().isEmpty(), 5000);
    QVERIFY(WaitLive(*f.parts.MidiKeys(), source));
    const std::int64_t cycle = source.Send({0x90, 67, 90});
    QVERIFY(cycle > 0);
    QTRY_COMPARE(Starts(sink), 1);
    QCOMPARE(sink.Events.back().Hz, NoteFrequency[5]);
    QVERIFY(!sink.stamps.empty());
    // Placed by its cycle's start, half a millisecond of the device's lead taken back.
    QCOMPARE(sink.stamps.back(), cycle - 500'000);
    // A digit has no stamp of its own: its tone is placed when it comes.
    QTest::qWait(600);
    const std::size_t stamped = sink.stamps.size();
    QTest::keyClick(f.window.get(), Qt::Key_1);
    QCOMPARE(sink.stamps.size(), stamped);
    QCOMPARE(sink.Events.back().Hz, NoteFrequency[1]);
}

void TstMidiWindow::restartedServerIsFollowed()
{
    if (!StartServer())
        QSKIP("no private PipeWire");
    TWindowFixture f;
    TMidiKeys &keys = *f.parts.MidiKeys();
    {
        TMidiSource source("kbd_before_restart");
        QTRY_VERIFY_WITH_TIMEOUT(!keys.Sources().isEmpty(), 5000);
        server->Stop();
        QTRY_VERIFY_WITH_TIMEOUT(keys.NoServer(), 5000);
    }
    QCOMPARE(MenuLines(*f.window), QStringList{GetText(TText::MidiNeedsPipeWire)});
    QVERIFY(server->Start());
    TMidiSource source("kbd_after_restart");
    QTRY_VERIFY_WITH_TIMEOUT(keys.Sources() == QStringList{"kbd_after_restart"}, 15000);
    QVERIFY(WaitLive(keys, source));
    QVERIFY(source.Send({0x90, 60, 90}) >= 0);
    QTRY_COMPARE(Starts(f.tones), 1);
}

void TstMidiWindow::floodIsCut_data()
{
    QTest::addColumn<int>("notes");
    QTest::addColumn<int>("spanMs");
    QTest::newRow("50 notes in 1 s") << 50 << 1000;
    QTest::newRow("10,000 notes in 1 s") << 10000 << 1000;
}

// A burst of notes from a MIDI keyboard (or any program that sends to the
// port) plays on for no longer than the 16 keys allowed to wait: the queue
// never holds more, one line tells of the flood, and a digit pressed once
// the game has caught up sounds at once.
void TstMidiWindow::floodIsCut()
{
    QFETCH(int, notes);
    QFETCH(int, spanMs);
    if (!StartServer())
        QSKIP("no private PipeWire");
    TWindowFixture f;
    TMainWindow &w = *f.window;
    TMidiKeys &keys = *f.parts.MidiKeys();
    TMidiSource source("kbd_flood");
    QTRY_VERIFY_WITH_TIMEOUT(!keys.Sources().isEmpty(), 5000);
    QVERIFY(WaitLive(keys, source));
    QTRY_VERIFY(!w.Game().Busy()); // the black notes sound nothing, but wait all the same

    TStderrCapture captured;
    const int seen = keys.EventsSeen();
    std::size_t longest = 0;
    QElapsedTimer sending;
    sending.start();
    source.StartBurst({0x90, 64, 90}, notes, spanMs); // key 3
    while (source.BurstLeft() > 0) {
        QTest::qWait(2);
        longest = std::max(longest, w.Game().InputQueue().size());
    }
    const qint64 sentMs = sending.elapsed();
    // Every note the graph delivered: a cycle our node missed on a machine
    // whose every core is busy takes its notes with it (an underrun, not a
    // fault of ours), so arrivals are awaited until they stop, and counted.
    int arrived = keys.EventsSeen() - seen;
    for (int before = -1; arrived != before && arrived < notes;) {
        before = arrived;
        QTest::qWait(500);
        arrived = keys.EventsSeen() - seen;
    }
    QVERIFY2(arrived <= notes, qPrintable(QString::number(arrived)));
    QVERIFY2(arrived > 2 * int(TSequencer::FloodLimit), qPrintable(QString::number(arrived)));
    longest = std::max(longest, w.Game().InputQueue().size());
    QVERIFY2(longest <= TSequencer::FloodLimit, qPrintable(QString::number(longest)));
    // What plays after the burst is what waited then, and the one sounding.
    const int startsAtEnd = Starts(f.tones);
    const std::size_t waiting = w.Game().InputQueue().size();
    QTRY_VERIFY_WITH_TIMEOUT(!w.Game().Busy(), 60'000);
    // A figure, not a judgement: the machine may be busy.
    qInfo("%d notes sent in %lld ms, %d lost in missed cycles, at most %zu waiting; caught up %lld ms after the burst",
          notes, sentMs, notes - arrived, longest, sending.elapsed() - sentMs);
    QCOMPARE(Starts(f.tones) - startsAtEnd, int(waiting));
    const QString log = captured.Release();
    QCOMPARE(log.count(QStringLiteral("cantorel: MIDI notes come faster than the game plays them")), 1);
    QCOMPARE(log.count(u'\n'), 1);

    // Caught up: a digit sounds at its press, not behind anything.
    const int before = Starts(f.tones);
    QTest::keyClick(&w, Qt::Key_2);
    QCOMPARE(Starts(f.tones), before + 1);
    QCOMPARE(f.tones.Events.back().Hz, NoteFrequency[2]);
    QVERIFY(w.Game().InputQueue().empty());
}

QTEST_MAIN(TstMidiWindow)
#include "tst_midi_window.moc"
