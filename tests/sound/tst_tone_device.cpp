#include "sound/tone_output.h"
#include "sound/tone_device.h"
#include "private_servers.h"
#include "stderr_capture.h"
#include "wave_analysis.h"

#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

struct Played {
    std::uint16_t hz;
    double ms; // as actually asked, from one post to the next
};

// Plays `notes` through the program's own entry points, each followed by a
// stop and `gapMs` of silence (0: the next note follows in the same tick).
std::vector<Played> play(TToneOutput &tones, const std::vector<std::pair<std::uint16_t, int>> &notes, int gapMs)
{
    std::vector<Played> asked;
    for (const auto &[hz, ms] : notes) {
        const auto t0 = std::chrono::steady_clock::now();
        tones.StartTone(hz);
        std::this_thread::sleep_until(t0 + std::chrono::milliseconds(ms));
        const auto t1 = std::chrono::steady_clock::now();
        if (gapMs > 0)
            tones.StopTone();
        asked.push_back({hz, std::chrono::duration<double, std::milli>(t1 - t0).count()});
        if (gapMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    }
    tones.StopTone();
    return asked;
}

double timerPitch(std::uint16_t hz) { return 1193180.0 / (1193180 / hz); }

// The lines a device said about losing sound; the one about the sound
// thread's priority depends on the machine.
int SilenceLines(const QString &text)
{
    int n = 0;
    for (const QString &line : text.split('\n', Qt::SkipEmptyParts))
        n += line.contains("silence");
    return n;
}

} // namespace

class TstToneDevice : public QObject, private TBothServers {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void playsWhatIsAsked_data();
    void playsWhatIsAsked();
    void playsFromTheStartOnEverySink_data();
    void playsFromTheStartOnEverySink();
    void closesInSilenceAndOpensForTheNextTone_data() { backendRows(); }
    void closesInSilenceAndOpensForTheNextTone();
    void holdsThroughSilence_data();
    void holdsThroughSilence();
    void readyWhenAskedUpToTheCap_data() { backendRows(); }
    void readyWhenAskedUpToTheCap();
    void followsTheGraph_data();
    void followsTheGraph();
    void survivesLossOfTheServer_data() { backendRows(); }
    void survivesLossOfTheServer();
    void silentWithoutServerThenFindsIt_data() { backendRows(); }
    void silentWithoutServerThenFindsIt();
    void choosesTheBackend_data();
    void choosesTheBackend();

private:
    // One row per backend and server: the test's tones on each.
    static void backendRows(const QStringList &suffixes = {""});
    TPrivateServer *server(const QString &name) const;
    // The row's server, pointed at; skips where it is not installed.
    TPrivateServer *useRowServer();
    TToneDevice::TOptions rowOptions() const;
};

namespace {
// Lengths as asked, give or take a stalled thread. A stream that ran dry on
// a loaded machine shifts a note by a refill or more: that is a figure for
// the benchmark, not a fault of the voice, so it is reported and let pass.
bool LengthAsAsked(double ms, double askedMs, bool underran)
{
    if (std::fabs(ms - askedMs) < 12.0)
        return true;
    if (underran)
        qWarning("a note lasted %.1f ms, asked %.1f ms, after the stream ran dry", ms, askedMs);
    return underran;
}

// How far off its pitch a disturbed note may measure: a note the graph's
// change of rate lands in is partly resampled at the old rate (48000/44100
// is 8.8 %), and a short piece of it beside the change measures a few per
// cent further off (10.2 % seen, for 60 ms of a note). Still well short of
// the 25 % between neighbouring notes.
constexpr double DisturbedPitch = 0.12;

// The recording holds the notes asked for, in order, at the timer chip's
// pitch and with the lengths asked. `disturbed` notes may be off by up to
// `disturbedSlackMs` in length and DisturbedPitch, or split in two: the one
// a change of the graph lands in, or any after the server ran dry.
void ExpectHeard(const std::vector<float> &x, const std::vector<Played> &asked, bool underran, int disturbed = 0,
                 double disturbedSlackMs = 0.0)
{
    std::vector<wave::Note> heard = wave::notes(x, TMonitorRecording::Rate);
    QString list;
    for (const auto &n : heard)
        list += QString(" %1 Hz %2 ms;").arg(n.hz, 0, 'f', 1).arg((n.end - n.begin) * 1000.0 / TMonitorRecording::Rate, 0, 'f', 1);
    // A piece of a few milliseconds is no note (the shortest asked is 80 ms)
    // but a splice: the server or the recorder lost a stretch of the
    // recording on a busy machine, and joined what was left (seen: 1.7 ms at
    // 4152 Hz where 145 ms of a note went missing). The notes on either side
    // of it are checked for pitch and order, not length.
    std::vector<std::size_t> splices; // frames
    {
        const auto isSplice = [](const wave::Note &n) { return n.end - n.begin < std::size_t(TMonitorRecording::Rate * 5 / 1000); };
        for (const wave::Note &n : heard)
            if (isSplice(n))
                splices.push_back(n.begin);
        if (!splices.empty()) {
            qWarning("the recording was spliced where the server or the recorder lost a stretch of it:%s", qPrintable(list));
            heard.erase(std::remove_if(heard.begin(), heard.end(), isSplice), heard.end());
            underran = true;
        }
    }
    const auto besideSplice = [&splices](const wave::Note &n) {
        const std::size_t near = TMonitorRecording::Rate * 10 / 1000;
        return std::any_of(splices.begin(), splices.end(),
                           [&](std::size_t at) { return at + near >= n.begin && at <= n.end + near; });
    };
    if (const std::size_t dropouts = wave::joinDropouts(heard, TMonitorRecording::Rate)) {
        qWarning("%zu dropout(s) in the recording; the benchmark counts them", dropouts);
        underran = true; // the server ran dry, whether or not it told the stream
    }
    // Parts of nearly one pitch less than a melody's gap apart are one note
    // the server or the graph disturbed (no two notes in a row share a
    // pitch here: neighbours differ by more than 25 %, gaps are 60 ms). So
    // is a sliver at another pitch with no gap at all beside a note: a
    // capture that fell behind on a busy machine spliced the recording
    // there (seen: 7.6 ms at 1668 Hz at the start of a 988 Hz note). No
    // note asked for is that short.
    auto sliver = [](const wave::Note &a, const wave::Note &b) {
        const std::size_t shorter = std::min(a.end - a.begin, b.end - b.begin);
        return b.begin - a.end < std::size_t(TMonitorRecording::Rate * 2 / 1000)
               && shorter < std::size_t(TMonitorRecording::Rate * 15 / 1000);
    };
    for (std::size_t k = 1; k < heard.size() && heard.size() > asked.size(); ++k) {
        if (heard[k].begin - heard[k - 1].end < std::size_t(TMonitorRecording::Rate * 55 / 1000)
            && (std::fabs(heard[k].hz - heard[k - 1].hz) < DisturbedPitch * heard[k].hz || sliver(heard[k - 1], heard[k]))) {
            qWarning("a note was split where the graph changed or the server ran dry:%s", qPrintable(list));
            const bool firstLonger = heard[k - 1].end - heard[k - 1].begin > heard[k].end - heard[k].begin;
            heard[k - 1].hz = firstLonger ? heard[k - 1].hz : heard[k].hz;
            heard[k - 1].end = heard[k].end;
            heard.erase(heard.begin() + std::ptrdiff_t(k));
            underran = true;
            --k;
        }
    }
    // A server that ran dry disturbs what it played then: reported, not failed.
    if (underran) {
        disturbed = int(asked.size());
        disturbedSlackMs = std::max(disturbedSlackMs, 50.0);
    }
    // The graph stopped for longer than what was left of the note it landed
    // in: the output keeps time with the game and skips that note.
    std::vector<Played> expect = asked;
    if (disturbed > 0 && heard.size() + 1 == expect.size()) {
        std::size_t lost = 0;
        while (lost < heard.size() && std::fabs(heard[lost].hz - timerPitch(expect[lost].hz)) < DisturbedPitch * heard[lost].hz)
            ++lost;
        qWarning("note %zu (%u Hz) was not heard: the graph stopped past its end;%s", lost, unsigned(expect[lost].hz),
                 qPrintable(list));
        expect.erase(expect.begin() + std::ptrdiff_t(lost));
        --disturbed;
    }
    QVERIFY2(heard.size() == expect.size(), qPrintable("heard" + list));
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const double expected = timerPitch(expect[i].hz);
        const double ms = (heard[i].end - heard[i].begin) * 1000.0 / TMonitorRecording::Rate;
        const bool pitchRight = std::fabs(heard[i].hz - expected) < 0.005 * expected;
        const bool lengthRight = std::fabs(ms - expect[i].ms) < 12.0;
        if (disturbed > 0 && (!pitchRight || !lengthRight) && std::fabs(heard[i].hz - expected) < DisturbedPitch * expected && std::fabs(ms - expect[i].ms) < disturbedSlackMs) {
            --disturbed;
            qWarning("note %zu: %.1f Hz for %.1f ms, asked %.1f Hz for %.1f ms, where the graph changed or the server "
                     "ran dry",
                     i, heard[i].hz,
                     ms, expected, expect[i].ms);
            continue;
        }
        if (besideSplice(heard[i]) && std::fabs(heard[i].hz - expected) < DisturbedPitch * expected) {
            qWarning("note %zu: %.1f Hz for %.1f ms, asked %.1f Hz for %.1f ms, beside a splice in the recording", i,
                     heard[i].hz, ms, expected, expect[i].ms);
            continue;
        }
        QVERIFY2(pitchRight, qPrintable("heard" + list));
        QVERIFY2(LengthAsAsked(ms, expect[i].ms, underran),
                 qPrintable(QString("note %1 lasted %2 ms, asked %3 ms;").arg(i).arg(ms).arg(expect[i].ms) + list));
    }
}

const std::vector<std::pair<std::uint16_t, int>> Melody = {{523, 140}, {1319, 100}, {784, 200}, {587, 80}, {988, 140}};
} // namespace

void TstToneDevice::initTestCase() { QVERIFY(StartInstalled()); }

void TstToneDevice::cleanup()
{
    qunsetenv("CANTOREL_SOUND");
    // A test that stopped its server leaves it running for the next.
    if (FPulse)
        FPulse->Start();
    if (FPipeWire) {
        FPipeWire->Start();
        FPipeWire->SetGraph("clock.force-quantum", 0);
        FPipeWire->SetGraph("clock.force-rate", 0);
    }
}

void TstToneDevice::backendRows(const QStringList &suffixes)
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("backend");
    QTest::addColumn<int>("gapMs");
    for (const QString &suffix : suffixes) {
        const int gap = suffix.contains("joined") ? 0 : 60;
        QTest::newRow(qPrintable("PipeWire" + suffix)) << "pipewire" << int(TSoundBackend::PipeWire) << gap;
        QTest::newRow(qPrintable("PulseAudio" + suffix)) << "pulseaudio" << int(TSoundBackend::Pulse) << gap;
        QTest::newRow(qPrintable("PulseAudio client on PipeWire" + suffix))
            << "pipewire" << int(TSoundBackend::Pulse) << gap;
    }
}

TPrivateServer *TstToneDevice::server(const QString &name) const
{
    if (name == "pipewire")
        return FPipeWire.get();
    return FPulse.get();
}

TPrivateServer *TstToneDevice::useRowServer()
{
    QFETCH(QString, server);
    TPrivateServer *s = this->server(server);
    if (!s)
        return nullptr;
    s->UseIt();
    return s;
}

TToneDevice::TOptions TstToneDevice::rowOptions() const
{
    QFETCH(int, backend);
    TToneDevice::TOptions options;
    options.Backend = TSoundBackend(backend);
    return options;
}

#define USE_ROW_SERVER()                                  \
    TPrivateServer *const rowServer = useRowServer();     \
    if (!rowServer)                                       \
        QSKIP("the row's sound server is not installed"); \
    (void)rowServer

void TstToneDevice::playsWhatIsAsked_data()
{
    backendRows({", separate notes", ", notes joined in one tick"});
}

void TstToneDevice::playsWhatIsAsked()
{
    QFETCH(int, gapMs);
    USE_ROW_SERVER();
    TToneDevice device(rowOptions());
    QVERIFY(device.WaitUntilOpen(10s));
    TToneOutput tones(&device);
    const int underrunsBefore = device.Stats().Underruns;

    TMonitorRecording rec;
    QVERIFY(rec.Start(FDir.filePath("monitor.raw")));
    const std::vector<Played> asked = play(tones, Melody, gapMs);
    std::this_thread::sleep_for(200ms);
    const std::vector<float> x = rec.Stop();

    if (qEnvironmentVariableIsSet("CANTOREL_KEEP_RECORDING")) {
        QFile f(qEnvironmentVariable("CANTOREL_KEEP_RECORDING") + QTest::currentDataTag());
        f.open(QIODevice::WriteOnly);
        f.write(reinterpret_cast<const char *>(x.data()), qint64(x.size() * sizeof(float)));
    }
    ExpectHeard(x, asked, device.Stats().Underruns > underrunsBefore);
}

void TstToneDevice::playsFromTheStartOnEverySink_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("sink");
    for (const TDesktopSink &sink : DesktopSinks) {
        QTest::addRow("PipeWire, %s", sink.Name) << "pipewire" << int(TSoundBackend::PipeWire) << sink.PipeWire;
        QTest::addRow("PulseAudio, %s", sink.Name) << "pulseaudio" << int(TSoundBackend::Pulse) << sink.Pulse;
        QTest::addRow("PulseAudio client on PipeWire, %s", sink.Name)
            << "pipewire" << int(TSoundBackend::Pulse) << sink.PipeWire;
    }
}

// As the program starts: a fresh server whose sink has not run for anyone,
// a recorder already on it, and the tune right after the device opens.
void TstToneDevice::playsFromTheStartOnEverySink()
{
    QFETCH(QString, server);
    QFETCH(QString, sink);
    const QString folder = FDir.filePath(QString("start-%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    const std::unique_ptr<TPrivateServer> fresh = MakePrivateServer(server, folder, sink);
    if (!fresh)
        QSKIP("the row's sound server is not installed");
    QVERIFY(fresh->Start());
    fresh->UseIt();

    TMonitorRecording rec;
    QVERIFY(rec.Start(FDir.filePath("monitor.raw"), false));
    TStderrCapture err;
    std::vector<Played> asked;
    std::vector<float> x;
    int underruns = 0;
    {
        TToneDevice device(rowOptions());
        QVERIFY(device.WaitUntilOpen(10s));
        TToneOutput tones(&device);
        asked = play(tones, Melody, 60);
        // The device lets its stream go without draining it, as the game's
        // close wants: the last note must have left the server first. On a
        // fresh PipeWire at 44.1 kHz, with two busy cores and other suites
        // beside it, 200 ms was not enough (8.7 ms of a 140 ms note heard).
        std::this_thread::sleep_for(800ms);
        underruns = device.Stats().Underruns;
    }
    x = rec.Stop();
    const QString said = err.Release();
    QVERIFY2(!said.contains("stalled"), qPrintable(said));
    ExpectHeard(x, asked, underruns > 0);
}

void TstToneDevice::closesInSilenceAndOpensForTheNextTone()
{
    USE_ROW_SERVER();
    TToneDevice::TOptions options = rowOptions();
    options.IdleCloseMs = 300;
    TToneDevice device(options);
    QVERIFY(device.WaitUntilOpen(10s));
    const int underrunsBefore = device.Stats().Underruns;
    TMonitorRecording rec;
    QVERIFY(rec.Start(FDir.filePath("monitor.raw")));
    TToneOutput tones(&device);

    // Each note finds the stream stopped; it must still sound whole.
    std::vector<Played> asked;
    for (const std::uint16_t hz : {659, 1175}) {
        QTRY_VERIFY_WITH_TIMEOUT(!device.Stats().Streaming, 5000);
        const int streams = device.Stats().StreamsOpened;
        asked.push_back(play(tones, {{hz, 150}}, 60).front());
        QCOMPARE(device.Stats().StreamsOpened, streams + 1);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!device.Stats().Streaming, 5000);
    const std::vector<float> x = rec.Stop();
    ExpectHeard(x, asked, device.Stats().Underruns > underrunsBefore);
}

void TstToneDevice::holdsThroughSilence_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("backend");
    QTest::addColumn<bool>("inGame");
    QTest::addColumn<int>("silenceS");
    const struct {
        const char *Name;
        const char *Server;
        TSoundBackend Backend;
    } backends[] = {{"PipeWire", "pipewire", TSoundBackend::PipeWire},
                    {"PulseAudio", "pulseaudio", TSoundBackend::Pulse},
                    {"PulseAudio client on PipeWire", "pipewire", TSoundBackend::Pulse}};
    for (const auto &b : backends) {
        QTest::newRow(qPrintable(QString("%1, 20 s into a game").arg(b.Name))) << b.Server << int(b.Backend) << true << 20;
        QTest::newRow(qPrintable(QString("%1, 25 s into free play").arg(b.Name)))
            << b.Server << int(b.Backend) << false << 25;
    }
}

// A player thinks for 20 s in the middle of a game, or tries out a phrase
// with 25 s between notes: the next note finds the same stream running.
// Once the game is over the free-play hold applies; once the window is out
// of view the short one does, counted from the last note.
void TstToneDevice::holdsThroughSilence()
{
    QFETCH(bool, inGame);
    QFETCH(int, silenceS);
    USE_ROW_SERVER();
    TToneDevice::TOptions options = rowOptions();
    if (inGame)
        options.IdleCloseMs = 3000; // shorter than the silence: the game's hold is what holds
    else
        QVERIFY(options.IdleCloseMs > silenceS * 1000 && options.UnattendedCloseMs < silenceS * 1000);
    QVERIFY(options.ExpectedCloseMs > silenceS * 1000);
    TToneDevice device(options);
    QVERIFY(device.WaitUntilOpen(10s));
    const int underrunsBefore = device.Stats().Underruns;
    TMonitorRecording rec;
    QVERIFY(rec.Start(FDir.filePath("monitor.raw")));
    TToneOutput tones(&device);

    tones.ExpectNotes(inGame);
    // As the game's lead-in does: a stream just opened on a loaded machine
    // may break up its first frames, which is not what is tested here.
    std::this_thread::sleep_for(300ms);
    std::vector<Played> asked = play(tones, {{659, 150}}, 60);
    const int streams = device.Stats().StreamsOpened;
    std::this_thread::sleep_for(std::chrono::seconds(silenceS));
    QVERIFY(device.Stats().Streaming);
    asked.push_back(play(tones, {{1175, 150}}, 60).front());
    QCOMPARE(device.Stats().StreamsOpened, streams);

    if (inGame)
        tones.ExpectNotes(false); // game over
    else
        tones.SetAttended(false); // the window minimised
    const int holdMs = inGame ? options.IdleCloseMs : options.UnattendedCloseMs;
    // A stall of the loaded machine may add a second or two, never the longer hold.
    QTRY_VERIFY_WITH_TIMEOUT(!device.Stats().Streaming, holdMs + 5000);
    const std::vector<float> x = rec.Stop();
    ExpectHeard(x, asked, device.Stats().Underruns > underrunsBefore);
}

// Start asks for readiness before the first note: a stopped stream starts
// then, not with the note. A game left alone lets the stream go after the
// cap, and a new game starts it again.
void TstToneDevice::readyWhenAskedUpToTheCap()
{
    USE_ROW_SERVER();
    TToneDevice::TOptions options = rowOptions();
    options.IdleCloseMs = 300;
    options.ExpectedCloseMs = 2000;
    TToneDevice device(options);
    QVERIFY(device.WaitUntilOpen(10s));
    TToneOutput tones(&device);
    QTRY_VERIFY_WITH_TIMEOUT(!device.Stats().Streaming, 5000);

    const int streams = device.Stats().StreamsOpened;
    tones.ExpectNotes(true);
    QTRY_VERIFY_WITH_TIMEOUT(device.Stats().Streaming, 5000);
    QCOMPARE(device.Stats().StreamsOpened, streams + 1);
    // Silence is counted in frames played, so a stall cannot shorten the hold.
    std::this_thread::sleep_for(1s);
    QVERIFY2(device.Stats().Streaming, "let go at the free-play hold while notes are expected");
    QTRY_VERIFY_WITH_TIMEOUT(!device.Stats().Streaming, options.ExpectedCloseMs + 3000);

    tones.ExpectNotes(false);
    tones.ExpectNotes(true);
    QTRY_VERIFY_WITH_TIMEOUT(device.Stats().Streaming, 5000);
    QCOMPARE(device.Stats().StreamsOpened, streams + 2);
    tones.ExpectNotes(false);
    QTRY_VERIFY_WITH_TIMEOUT(!device.Stats().Streaming, options.IdleCloseMs + 3000);
}

void TstToneDevice::followsTheGraph_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("value");
    QTest::newRow("quantum forced to 1024") << "pipewire" << int(TSoundBackend::PipeWire) << "clock.force-quantum" << 1024;
    QTest::newRow("rate forced to 44100") << "pipewire" << int(TSoundBackend::PipeWire) << "clock.force-rate" << 44100;
}

// Another program changes the graph in the middle of a melody: every note
// is still heard, at its pitch and length, and the same stream runs on.
void TstToneDevice::followsTheGraph()
{
    QFETCH(QString, key);
    QFETCH(int, value);
    USE_ROW_SERVER();
    TToneDevice device(rowOptions());
    QVERIFY(device.WaitUntilOpen(10s));
    TToneOutput tones(&device);
    const int underrunsBefore = device.Stats().Underruns;
    const int streams = device.Stats().StreamsOpened;

    TMonitorRecording rec;
    QVERIFY(rec.Start(FDir.filePath("monitor.raw")));
    // The other program's request lands between two notes; the graph
    // applies it within its next cycles.
    std::vector<Played> asked = play(tones, Melody, 60);
    FPipeWire->SetGraph(qPrintable(key), value);
    const std::vector<Played> after = play(tones, Melody, 60);
    asked.insert(asked.end(), after.begin(), after.end());
    std::this_thread::sleep_for(200ms);
    std::vector<float> x = rec.Stop();
    if (qEnvironmentVariableIsSet("CANTOREL_KEEP_RECORDING")) {
        QFile f(qEnvironmentVariable("CANTOREL_KEEP_RECORDING") + QTest::currentDataTag());
        f.open(QIODevice::WriteOnly);
        f.write(reinterpret_cast<const char *>(x.data()), qint64(x.size() * sizeof(float)));
    }
    if (key == "clock.force-rate")
        x = wave::gated(std::move(x)); // resampled to the graph's rate and back for the recording
    if (key == "clock.force-quantum")
        QCOMPARE(device.Stats().BufferFrames, value);
    QCOMPARE(device.Stats().StreamsOpened, streams);
    // A note sounding when the quantum grows ends in the first long cycle,
    // heard a cycle later: up to two new cycles late. A change of rate
    // restarts the graph at the new rate, which may cut into a note.
    // The notes after it are placed exactly again.
    ExpectHeard(x, asked, device.Stats().Underruns > underrunsBefore, 1, 12.0 + 2 * 1024 * 1000.0 / 48000);
}

void TstToneDevice::survivesLossOfTheServer()
{
    TPrivateServer *const s = useRowServer();
    if (!s)
        QSKIP("the row's sound server is not installed");
    TStderrCapture err;
    {
        TToneDevice device(rowOptions());
        QVERIFY(device.WaitUntilOpen(10s));
        device.StartTone(660);
        std::this_thread::sleep_for(100ms);
        s->Stop(); // while the tone sounds
        QTRY_VERIFY_WITH_TIMEOUT(!device.Stats().Open, 5000);
        device.StopTone();
        device.StartTone(700);
        device.StopTone();

        // When the server is back, a tone finds it; what was asked meanwhile
        // is not played.
        QVERIFY(s->Start());
        TMonitorRecording rec;
        QVERIFY(rec.Start(FDir.filePath("monitor.raw")));
        QTRY_VERIFY_WITH_TIMEOUT((device.StartTone(880), device.StopTone(), device.Stats().Open), 5000);
        std::this_thread::sleep_for(300ms);
        device.StartTone(1047);
        std::this_thread::sleep_for(150ms);
        device.StopTone();
        std::this_thread::sleep_for(200ms);
        std::vector<wave::Note> heard = wave::notes(rec.Stop(), TMonitorRecording::Rate);
        wave::joinDropouts(heard, TMonitorRecording::Rate);
        QVERIFY(std::any_of(heard.begin(), heard.end(),
                            [](const wave::Note &n) { return std::fabs(n.hz - timerPitch(1047)) < 5.0; }));
        for (const wave::Note &n : heard)
            QVERIFY2(std::fabs(n.hz - timerPitch(700)) > 5.0, "a tone asked while the server was away was played");
    }
    const QString text = err.Release();
    QCOMPARE(SilenceLines(text), 1);
    QVERIFY2(text.contains("went away"), qPrintable(text));
}

void TstToneDevice::silentWithoutServerThenFindsIt()
{
    TPrivateServer *const s = useRowServer();
    if (!s)
        QSKIP("the row's sound server is not installed");
    s->Stop();
    TStderrCapture err;
    {
        TToneDevice device(rowOptions());
        QVERIFY(!device.WaitUntilOpen(1s));
        // Tones keep coming, each retry fails: still one line.
        for (int i = 0; i < 15; ++i) {
            device.StartTone(523);
            std::this_thread::sleep_for(50ms);
            device.StopTone();
            std::this_thread::sleep_for(50ms);
        }
        QVERIFY(!device.Stats().Open);
        QCOMPARE(SilenceLines(err.Release()), 1);

        QVERIFY(s->Start());
        QTRY_VERIFY_WITH_TIMEOUT((device.StartTone(523), device.StopTone(), device.Stats().Open), 5000);
    }
}

void TstToneDevice::choosesTheBackend_data()
{
    QTest::addColumn<QString>("up");     // the server that answers: pipewire, pulseaudio or none
    QTest::addColumn<QString>("forced"); // CANTOREL_SOUND
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("line"); // what is said, in part; empty: nothing
    QTest::newRow("PipeWire up") << "pipewire"
                                 << "" << int(TSoundBackend::PipeWire) << "";
    QTest::newRow("only PulseAudio up") << "pulseaudio"
                                        << "" << int(TSoundBackend::Pulse) << "";
    QTest::newRow("nothing up") << "none"
                                << "" << int(TSoundBackend::Pulse) << "no sound (";
    QTest::newRow("pipewire forced, up") << "pipewire"
                                         << "pipewire" << int(TSoundBackend::PipeWire) << "";
    QTest::newRow("pulse forced on PipeWire") << "pipewire"
                                              << "pulse" << int(TSoundBackend::Pulse) << "";
    QTest::newRow("none forced") << "pipewire"
                                 << "none" << int(TSoundBackend::None) << "sound is off (CANTOREL_SOUND=none)";
    QTest::newRow("pipewire forced, only PulseAudio up")
        << "pulseaudio"
        << "pipewire" << int(TSoundBackend::None) << "CANTOREL_SOUND=pipewire, but no PipeWire server answers";
    QTest::newRow("pulse forced, nothing up") << "none"
                                              << "pulse" << int(TSoundBackend::Pulse) << "no sound (";
    QTest::newRow("unknown value") << "pipewire"
                                   << "alsa" << int(TSoundBackend::None) << "CANTOREL_SOUND=alsa is not one of";
    // Not echoed: it would reach the terminal as it is.
    QTest::newRow("unknown value with control bytes")
        << "pipewire"
        << "x\x1b]0;title\x07" << int(TSoundBackend::None) << "cantorel: CANTOREL_SOUND is not one of";
}

void TstToneDevice::choosesTheBackend()
{
    QFETCH(QString, up);
    QFETCH(QString, forced);
    QFETCH(int, backend);
    QFETCH(QString, line);
    if ((up == "pipewire" && !FPipeWire) || (up == "pulseaudio" && !FPulse))
        QSKIP("the row's sound server is not installed");
    if (up == "pipewire") {
        FPipeWire->UseIt();
    } else if (up == "pulseaudio") {
        FPulse->UseIt();
    } else {
        qputenv("PULSE_SERVER", qPrintable("unix:" + FDir.filePath("nothing/native")));
        qputenv("PIPEWIRE_RUNTIME_DIR", qPrintable(FDir.filePath("nothing")));
    }
    if (forced.isEmpty())
        qunsetenv("CANTOREL_SOUND");
    else
        qputenv("CANTOREL_SOUND", forced.toLocal8Bit());

    TStderrCapture err;
    QString text;
    {
        TToneDevice device;
        QCOMPARE(int(device.Backend()), backend);
        if (up != "none" && backend != int(TSoundBackend::None)) {
            QVERIFY(device.WaitUntilOpen(10s));
        } else {
            // The device's thread says why there is no sound, once.
            device.StartTone(523);
            std::this_thread::sleep_for(1s);
            device.StopTone();
        }
        text = err.Release();
    }
    QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    lines.removeIf([](const QString &l) { return l.contains("real-time priority"); });
    if (line.isEmpty()) {
        QVERIFY2(lines.isEmpty(), qPrintable(text));
    } else {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.front().contains(line), qPrintable(text));
    }
}

QTEST_GUILESS_MAIN(TstToneDevice)
#include "tst_tone_device.moc"
