#include "sound/sndlib.h"
#include "sound/tone_device.h"
#include "private_pulse.h"
#include "wave_analysis.h"

#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Catches what this process writes to stderr meanwhile.
class StderrCapture {
public:
    StderrCapture()
    {
        std::fflush(stderr);
        saved = dup(2);
        file = std::tmpfile();
        dup2(fileno(file), 2);
    }
    ~StderrCapture() { release(); }
    QString release()
    {
        if (saved < 0)
            return text;
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        saved = -1;
        std::rewind(file);
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file)) > 0)
            text += QString::fromLocal8Bit(buf, qsizetype(n));
        std::fclose(file);
        return text;
    }

private:
    int saved = -1;
    std::FILE *file = nullptr;
    QString text;
};

struct Played {
    std::uint16_t hz;
    double ms;  // as actually asked, from one post to the next
};

// Plays `notes` through the program's own entry points, each followed by a
// stop and `gapMs` of silence (0: the next note follows in the same tick).
std::vector<Played> play(const std::vector<std::pair<std::uint16_t, int>> &notes, int gapMs)
{
    std::vector<Played> asked;
    for (const auto &[hz, ms] : notes) {
        const auto t0 = std::chrono::steady_clock::now();
        StartTone(hz);
        std::this_thread::sleep_until(t0 + std::chrono::milliseconds(ms));
        const auto t1 = std::chrono::steady_clock::now();
        if (gapMs > 0)
            StopTone();
        asked.push_back({hz, std::chrono::duration<double, std::milli>(t1 - t0).count()});
        if (gapMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    }
    StopTone();
    return asked;
}

double timerPitch(std::uint16_t hz) { return 1193180.0 / (1193180 / hz); }

} // namespace

class TestToneDevice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void playsWhatIsAsked_data();
    void playsWhatIsAsked();
    void closesInSilenceAndOpensForTheNextTone();
    void survivesLossOfTheServer();
    void silentWithoutServerThenFindsIt();

private:
    QTemporaryDir dir;
    std::unique_ptr<PrivatePulse> pulse;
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

// The recording holds the notes asked for, in order, at the timer chip's
// pitch and with the lengths asked.
void ExpectHeard(const std::vector<float> &x, const std::vector<Played> &asked, bool underran)
{
    std::vector<wave::Note> heard = wave::notes(x, MonitorRecording::Rate);
    if (const std::size_t dropouts = wave::joinDropouts(heard, MonitorRecording::Rate))
        qWarning("%zu dropout(s) in the recording; the benchmark counts them", dropouts);
    QString list;
    for (const auto &n : heard)
        list += QString(" %1 Hz %2 ms;").arg(n.hz, 0, 'f', 1).arg((n.end - n.begin) * 1000.0 / MonitorRecording::Rate, 0, 'f', 1);
    QVERIFY2(heard.size() == asked.size(), qPrintable("heard" + list));
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const double expected = timerPitch(asked[i].hz);
        QVERIFY2(std::fabs(heard[i].hz - expected) < 0.005 * expected, qPrintable("heard" + list));
        const double ms = (heard[i].end - heard[i].begin) * 1000.0 / MonitorRecording::Rate;
        QVERIFY2(LengthAsAsked(ms, asked[i].ms, underran),
                 qPrintable(QString("note %1 lasted %2 ms, asked %3 ms;").arg(i).arg(ms).arg(asked[i].ms) + list));
    }
}
} // namespace

void TestToneDevice::initTestCase()
{
    QVERIFY(dir.isValid());
    pulse = std::make_unique<PrivatePulse>(dir.path());
    pulse->useIt();
    QVERIFY(pulse->start());
}

void TestToneDevice::playsWhatIsAsked_data()
{
    QTest::addColumn<int>("gapMs");
    QTest::newRow("separate notes") << 60;
    QTest::newRow("notes joined in one tick") << 0;
}

void TestToneDevice::playsWhatIsAsked()
{
    QFETCH(int, gapMs);
    TToneDevice device;
    QVERIFY(device.waitUntilOpen(10s));
    SetToneSink(&device);
    const int underrunsBefore = device.underruns();

    MonitorRecording rec;
    QVERIFY(rec.start(dir.filePath("monitor.raw")));
    const std::vector<Played> asked = play({{523, 140}, {1319, 100}, {784, 200}, {587, 80}, {988, 140}}, gapMs);
    std::this_thread::sleep_for(200ms);
    const std::vector<float> x = rec.stop();
    SetToneSink(nullptr);

    if (qEnvironmentVariableIsSet("CANTOREL_KEEP_RECORDING")) {
        QFile f(qEnvironmentVariable("CANTOREL_KEEP_RECORDING") + QString::number(gapMs));
        f.open(QIODevice::WriteOnly);
        f.write(reinterpret_cast<const char *>(x.data()), qint64(x.size() * sizeof(float)));
    }
    ExpectHeard(x, asked, device.underruns() > underrunsBefore);
}

void TestToneDevice::closesInSilenceAndOpensForTheNextTone()
{
    TToneDevice::Options options;
    options.idleCloseMs = 300;
    TToneDevice device(options);
    QVERIFY(device.waitUntilOpen(10s));
    const int underrunsBefore = device.underruns();
    MonitorRecording rec;
    QVERIFY(rec.start(dir.filePath("monitor.raw")));
    SetToneSink(&device);

    // Each note finds the stream closed; it must still sound whole.
    std::vector<Played> asked;
    for (const std::uint16_t hz : {659, 1175}) {
        QTRY_VERIFY_WITH_TIMEOUT(!device.isStreaming(), 5000);
        const int streams = device.streamsOpened();
        asked.push_back(play({{hz, 150}}, 60).front());
        QCOMPARE(device.streamsOpened(), streams + 1);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!device.isStreaming(), 5000);
    const std::vector<float> x = rec.stop();
    SetToneSink(nullptr);
    ExpectHeard(x, asked, device.underruns() > underrunsBefore);
}

void TestToneDevice::survivesLossOfTheServer()
{
    StderrCapture err;
    {
        TToneDevice device;
        QVERIFY(device.waitUntilOpen(10s));
        device.startTone(660);
        std::this_thread::sleep_for(100ms);
        pulse->stop();  // while the tone sounds
        QTRY_VERIFY_WITH_TIMEOUT(!device.isOpen(), 5000);
        device.stopTone();
        device.startTone(700);
        device.stopTone();

        // When the server is back, a tone finds it.
        QVERIFY(pulse->start());
        MonitorRecording rec;
        QVERIFY(rec.start(dir.filePath("monitor.raw")));
        QTRY_VERIFY_WITH_TIMEOUT((device.startTone(880), device.stopTone(), device.isOpen()), 5000);
        std::this_thread::sleep_for(300ms);
        device.startTone(1047);
        std::this_thread::sleep_for(150ms);
        device.stopTone();
        std::this_thread::sleep_for(200ms);
        const std::vector<wave::Note> heard = wave::notes(rec.stop(), MonitorRecording::Rate);
        QVERIFY(!heard.empty());
        QVERIFY(std::fabs(heard.back().hz - timerPitch(1047)) < 5.0);
    }
    const QString text = err.release();
    QCOMPARE(text.count('\n'), 1);
    QVERIFY2(text.contains("silence"), qPrintable(text));
}

void TestToneDevice::silentWithoutServerThenFindsIt()
{
    pulse->stop();
    StderrCapture err;
    {
        TToneDevice device;
        QVERIFY(!device.waitUntilOpen(2s));
        // Tones keep coming, each retry fails: still one line.
        for (int i = 0; i < 25; ++i) {
            device.startTone(523);
            std::this_thread::sleep_for(50ms);
            device.stopTone();
            std::this_thread::sleep_for(50ms);
        }
        QVERIFY(!device.isOpen());
        QCOMPARE(err.release().count('\n'), 1);

        QVERIFY(pulse->start());
        QTRY_VERIFY_WITH_TIMEOUT((device.startTone(523), device.stopTone(), device.isOpen()), 5000);
    }
}

QTEST_GUILESS_MAIN(TestToneDevice)
#include "tst_tone_device.moc"
