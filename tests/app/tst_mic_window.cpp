// The microphone in the real main window, on a private PipeWire whose null
// sink "mic" is the default source: the option opens and closes the capture
// stream, a minimise closes it, sung notes enter where the key's digit does,
// and the game's own tone is not taken for one.
#include "app/mic_keys.h"
#include "game/note_frequency.h"
#include "mic_source.h"
#include "private_servers.h"
#include "stderr_capture.h"
#include "sung_signal.h"
#include "text/string_table.h"
#include "window_fixture.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QRegularExpression>

using namespace MicSource;
using namespace SungSignal;

namespace {
TSegment Voice(int key, int ms) { return {TKind::Voice, KeyHz(key), ms}; }
TSegment Pause(int ms) { return {TKind::Silence, 0.0, ms}; }

QAction *MicItem(const TWindowParts &parts) { return parts.Find<QAction>("MnuOptMicrophone"); }
QAction *MicReason(const TWindowParts &parts) { return parts.Find<QAction>("MnuOptMicrophoneReason"); }
QString StatusText(const TWindowParts &parts) { return parts.StatusBar()->PanelText(TStatusPanel::Spacer).trimmed(); }

// The keys the window sounded, in order.
QList<int> Keys(const TRecordingToneSink &sink)
{
    QList<int> keys;
    for (const auto &e : sink.Events)
        for (int key = 1; key <= 10; ++key)
            if (e.Hz != 0 && e.Hz == NoteFrequency[key])
                keys << key;
    return keys;
}
} // namespace

class TstMicWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { Settings = DefaultSettings; }
    void optionOpensAndClosesTheStream();
    void minimiseCloses();
    void sungNotesAreKeys();
    void ownToneIsNoNote();
    void noServer();

private:
    // Plays SEGMENTS into the microphone and waits until the window sounded
    // EXPECTED keys, or a while after the input where none should come.
    QList<int> Sing(TWindowFixture &f, const std::vector<TSegment> &segments, int expected);
    static bool Listening(const TWindowParts &parts)
    {
        return parts.Window->findChild<TMicKeys *>()->State() == TMicrophoneState::Listening;
    }

    QTemporaryDir dir;
    std::unique_ptr<TPrivatePipeWire> server;
};

void TstMicWindow::initTestCase()
{
    if (!TPrivatePipeWire::Installed())
        QSKIP("no PipeWire to start");
    server = std::make_unique<TPrivatePipeWire>(dir.path() + "/pw");
    QVERIFY(server->Start());
    server->UseIt();
    QVERIFY(!LoadMic().isEmpty());
}

QList<int> TstMicWindow::Sing(TWindowFixture &f, const std::vector<TSegment> &segments, int expected)
{
    const std::vector<float> samples = Render(segments, WavRate).Samples;
    const QString wav = dir.filePath("sung.wav");
    if (!WriteWav(wav, samples))
        return {-1};
    const int before = int(Keys(f.tones).size());
    QProcess play;
    play.start("pw-play", {"--target=mic", wav});
    play.waitForStarted(5000);
    const int inputMs = int(samples.size() * 1000 / WavRate);
    QElapsedTimer waited;
    waited.start();
    // Generous for a loaded machine: the wait ends as soon as the keys came.
    const int patience = expected > 0 ? inputMs + 15000 : inputMs + 1500;
    while (waited.elapsed() < patience && (expected == 0 || Keys(f.tones).size() < before + expected))
        QTest::qWait(10);
    play.kill();
    play.waitForFinished(5000);
    return Keys(f.tones).mid(before);
}

void TstMicWindow::optionOpensAndClosesTheStream()
{
    TWindowFixture f;
    const TWindowParts &parts = f.parts;
    // Off by default: no stream, no word of it, not even the library.
    QVERIFY(!MicItem(parts)->isChecked());
    QVERIFY(MicItem(parts)->isEnabled());
    QCOMPARE(MicItem(parts)->text(), GetText(TText::MnuOptMicrophone));
    QCOMPARE(CaptureStreams(), 0);
    QCOMPARE(StatusText(parts), QString());

    MicItem(parts)->trigger();
    QVERIFY(MicItem(parts)->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(Listening(parts), 10000);
    QCOMPARE(CaptureStreams(), 1);
    QCOMPARE(StatusText(parts), GetText(TText::MicListening));
    parts.Open(parts.MnuOptions());
    QVERIFY(!MicReason(parts)->isVisible());
    parts.ApplyLanguage(TLanguage::Dutch);
    QCOMPARE(StatusText(parts), GetText(TText::MicListening, TLanguage::Dutch));

    // Off closes the stream before the handler returns.
    MicItem(parts)->trigger();
    QVERIFY(!MicItem(parts)->isChecked());
    QCOMPARE(CaptureStreams(), 0);
    QCOMPARE(StatusText(parts), QString());

    // Kept: on at the next start, and listening from its first show.
    MicItem(parts)->trigger();
    QVERIFY(f.window->close());
    QFile file(f.IniPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromLatin1(file.readAll()).contains(QRegularExpression("\\nMicrophone=1\\r?\\n")));
    QCOMPARE(CaptureStreams(), 0);
    TMainWindow again(QFile::encodeName(f.IniPath()), &f.tones);
    const TWindowParts againParts(again);
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QVERIFY(MicItem(againParts)->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(Listening(againParts), 10000);
    QCOMPARE(CaptureStreams(), 1);
}

void TstMicWindow::minimiseCloses()
{
    TWindowFixture f;
    MicItem(f.parts)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(Listening(f.parts), 10000);
    f.window->showMinimized();
    QTRY_COMPARE(CaptureStreams(), 0);
    QCOMPARE(StatusText(f.parts), QString());
    f.window->showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(Listening(f.parts), 10000);
    QCOMPARE(CaptureStreams(), 1);
    f.window->hide();
    QTRY_COMPARE(CaptureStreams(), 0);
}

void TstMicWindow::sungNotesAreKeys()
{
    TWindowFixture f;
    MicItem(f.parts)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(Listening(f.parts), 10000);
    // Each press sounds its key, which the microphone does not take for a
    // note: the next one counts once that tone is over, so they are long.
    const QList<int> sung{1, 3, 5};
    std::vector<TSegment> input{Pause(300)};
    for (int key : sung)
        input.insert(input.end(), {Voice(key, 1100), Pause(150)});
    QCOMPARE(Sing(f, input, int(sung.size())), sung);
}

void TstMicWindow::ownToneIsNoNote()
{
    TWindowFixture f;
    Settings.Speed = MinSpeed; // the longest tone: 750 ms
    f.window->Game().ResetGame();
    MicItem(f.parts)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(Listening(f.parts), 10000);
    const std::vector<TSegment> note{Voice(5, 300), Pause(200)};
    QCOMPARE(Sing(f, note, 1), QList<int>{5}); // heard with nothing sounding
    QTest::qWait(1200);                        // its own tone and tail are over
    // The same note heard while the game's own tone sounds is the game's.
    QTest::keyClick(f.window.get(), Qt::Key_3);
    QCOMPARE(Keys(f.tones).last(), 3);
    QCOMPARE(Sing(f, note, 0), QList<int>{});
}

// No server at all: one line on stderr, the reason under the item, which
// stays to be turned off, and the game goes on.
void TstMicWindow::noServer()
{
    qputenv("PIPEWIRE_RUNTIME_DIR", (dir.path() + "/none").toLocal8Bit());
    qputenv("PULSE_SERVER", ("unix:" + dir.path() + "/none/native").toLocal8Bit());
    TStderrCapture said;
    {
        TWindowFixture f;
        MicItem(f.parts)->trigger();
        const auto *mic = f.window->findChild<TMicKeys *>();
        QTRY_COMPARE_WITH_TIMEOUT(int(mic->State()), int(TMicrophoneState::NoServer), 10000);
        f.parts.Open(f.parts.MnuOptions());
        QVERIFY(MicReason(f.parts)->isVisible());
        QVERIFY(!MicReason(f.parts)->isEnabled());
        QCOMPARE(MicReason(f.parts)->text(), GetText(TText::MicNoServer));
        QVERIFY(MicItem(f.parts)->isEnabled());
        QCOMPARE(StatusText(f.parts), QString());
        QTest::keyClick(f.window.get(), Qt::Key_3);
        QCOMPARE(Keys(f.tones), QList<int>{3});
        MicItem(f.parts)->trigger();
        QVERIFY(!MicReason(f.parts)->isVisible());
    }
    const QStringList lines = said.Release().split('\n', Qt::SkipEmptyParts).filter("microphone");
    QCOMPARE(lines.size(), 1);
    server->UseIt();
}

QTEST_MAIN(TstMicWindow)
#include "tst_mic_window.moc"
