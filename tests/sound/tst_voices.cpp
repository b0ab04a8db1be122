#include "sound/piano_voice.h"
#include "sound/timer_pitch.h"
#include "sound/tone_device.h"
#include "private_servers.h"
#include "voice_analysis.h"

#include <QtTest>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr int Rate = TMonitorRecording::Rate;
constexpr const char *SmallSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

struct Asked {
    std::uint16_t hz;
    double atMs; // from the first post
};

// Notes of `ms` each, each started on the last without a stop between (as
// the game plays a melody's notes back to back), then a stop.
std::vector<Asked> play(TToneOutput &tones, const std::vector<std::uint16_t> &notes, int ms)
{
    std::vector<Asked> asked;
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t k = 0; k < notes.size(); ++k) {
        std::this_thread::sleep_until(t0 + std::chrono::milliseconds(ms) * k);
        asked.push_back({notes[k], std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count()});
        tones.StartTone(notes[k]);
    }
    std::this_thread::sleep_until(t0 + std::chrono::milliseconds(ms) * notes.size());
    asked.push_back({0, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count()});
    tones.StopTone();
    return asked;
}

QString describe(const std::vector<std::size_t> &onsets)
{
    QString list;
    for (std::size_t f : onsets)
        list += QString(" %1").arg(double(f) * 1000 / Rate, 0, 'f', 1);
    return list + " ms";
}

} // namespace

// Each voice through the real device on private servers, judged at the
// null sink's monitor.
class TstVoices : public QObject, private TBothServers {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(StartInstalled()); }
    void playsEachVoice_data() { rows(); }
    void playsEachVoice();
    void playsOnEverySink_data();
    void playsOnEverySink();
    void volumeHalvesTheAmplitude_data() { rows(); }
    void volumeHalvesTheAmplitude();

private:
    static void rows();
    // The row's device, its voice ready; null (and skipped) where the row
    // cannot run here.
    std::unique_ptr<TToneDevice> rowDevice();
    // A device of `backend` on the server in use, `kind` ready; null where
    // it cannot be had here.
    static std::unique_ptr<TToneDevice> readyDevice(TSoundBackend backend, TVoiceKind kind);
    void hearsEachNote(TToneDevice &device, TVoiceKind kind);
};

void TstVoices::rows()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("backend");
    QTest::addColumn<int>("kind");
    for (const auto &[voice, kind] : {std::pair{"square", TVoiceKind::Square}, std::pair{"soft", TVoiceKind::Soft}, std::pair{"piano", TVoiceKind::Piano}}) {
        QTest::addRow("PipeWire, %s", voice) << "pipewire" << int(TSoundBackend::PipeWire) << int(kind);
        QTest::addRow("PulseAudio, %s", voice) << "pulseaudio" << int(TSoundBackend::Pulse) << int(kind);
    }
}

std::unique_ptr<TToneDevice> TstVoices::rowDevice()
{
    QFETCH(QString, server);
    QFETCH(int, backend);
    QFETCH(int, kind);
    TPrivateServer *s = server == "pipewire" ? static_cast<TPrivateServer *>(FPipeWire.get()) : FPulse.get();
    if (!s)
        return nullptr;
    s->UseIt();
    return readyDevice(TSoundBackend(backend), TVoiceKind(kind));
}

std::unique_ptr<TToneDevice> TstVoices::readyDevice(TSoundBackend backend, TVoiceKind kind)
{
    if (kind == TVoiceKind::Piano && !QFile::exists(SmallSoundFont))
        return nullptr;
    TToneDevice::TOptions options;
    options.Backend = backend;
    auto device = std::make_unique<TToneDevice>(options);
    device->SetSoundFont(SmallSoundFont);
    device->SetVoice(kind);
    if (kind == TVoiceKind::Piano) {
        device->WaitForPiano(20s);
        const TPianoStatus piano = device->VoiceStatus().Piano;
        if (piano.State != TPianoStatus::TState::Ready) {
            qWarning("no piano: %s", piano.Reason.c_str());
            return nullptr;
        }
    }
    if (!device->WaitUntilOpen(10s))
        return nullptr;
    return device;
}

void TstVoices::playsEachVoice()
{
    QFETCH(int, kind);
    const std::unique_ptr<TToneDevice> device = rowDevice();
    if (!device)
        QSKIP("the row's server, FluidSynth or its SoundFont is not installed");
    hearsEachNote(*device, TVoiceKind(kind));
}

void TstVoices::playsOnEverySink_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("sink");
    QTest::addColumn<int>("kind");
    // The square voice's rows are tst_tone_device's.
    for (const auto &[voice, kind] : {std::pair{"soft", TVoiceKind::Soft}, std::pair{"piano", TVoiceKind::Piano}})
        for (const TDesktopSink &sink : DesktopSinks) {
            QTest::addRow("PipeWire, %s, %s", sink.Name, voice) << "pipewire" << int(TSoundBackend::PipeWire) << sink.PipeWire << int(kind);
            QTest::addRow("PulseAudio, %s, %s", sink.Name, voice) << "pulseaudio" << int(TSoundBackend::Pulse) << sink.Pulse << int(kind);
        }
}

// Each voice on a fresh server whose sink runs at the row's format.
void TstVoices::playsOnEverySink()
{
    QFETCH(QString, server);
    QFETCH(int, backend);
    QFETCH(QString, sink);
    QFETCH(int, kind);
    const QString folder = FDir.filePath(QString("sink-%1").arg(QTest::currentDataTag()).replace(' ', '_').replace(',', ""));
    const std::unique_ptr<TPrivateServer> fresh = MakePrivateServer(server, folder, sink);
    if (!fresh)
        QSKIP("the row's sound server is not installed");
    QVERIFY(fresh->Start());
    fresh->UseIt();
    const std::unique_ptr<TToneDevice> device = readyDevice(TSoundBackend(backend), TVoiceKind(kind));
    if (!device)
        QSKIP("FluidSynth or its SoundFont is not installed");
    hearsEachNote(*device, TVoiceKind(kind));
}

// Three notes in the voice, judged at the monitor: one onset a note where
// the voice strikes them, each at its pitch, and the release at the end.
void TstVoices::hearsEachNote(TToneDevice &device, TVoiceKind kind)
{
    TToneOutput tones(&device);
    const int underrunsBefore = device.Stats().Underruns;
    TMonitorRecording rec;
    QVERIFY(rec.Start(FDir.filePath("monitor.raw")));
    const std::vector<Asked> asked = play(tones, {523, 523, 784}, 250);
    std::this_thread::sleep_for(600ms);
    const std::vector<float> x = rec.Stop();
    const bool underran = device.Stats().Underruns > underrunsBefore;

    // The square voice plays the three as one unbroken tone that changes
    // pitch; a struck voice is heard striking each, the repeated one too.
    const bool struck = kind != TVoiceKind::Square;
    const std::vector<std::size_t> heard = voice::onsets(x);
    const std::size_t expected = struck ? 3 : 1;
    if (heard.size() != expected && underran)
        QSKIP(qPrintable("the stream ran dry; onsets at" + describe(heard)));
    QVERIFY2(heard.size() == expected, qPrintable("onsets at" + describe(heard)));

    // Each onset as far after the first as asked (a struck note's shows up
    // to 10 ms into it, after the last one's fall), each note at its pitch.
    const bool piano = kind == TVoiceKind::Piano;
    for (std::size_t k = 0; k + 1 < asked.size(); ++k) {
        const double askedMs = asked[k].atMs - asked[0].atMs;
        if (k < heard.size()) {
            const double ms = double(heard[k] - heard[0]) * 1000 / Rate;
            if (std::fabs(ms - askedMs) > 12.0) {
                if (!underran)
                    QFAIL(qPrintable(QString("onset %1 at %2 ms, asked at %3 ms;").arg(k).arg(ms).arg(askedMs) + describe(heard)));
                qWarning("onset %zu at %.1f ms, asked at %.1f ms, after the stream ran dry", k, ms, askedMs);
            }
        }
        const double pitch = TimerPitch(asked[k].hz);
        const double want = piano ? voice::keyHz(TPianoVoice::KeyFor(pitch)) : pitch;
        const std::size_t from = heard[0] + std::size_t((askedMs + 20.0) * Rate / 1000);
        const double measured = voice::peakHz(x, from, std::size_t(Rate / 5), Rate, want * 0.8, want * 1.25);
        QVERIFY2(std::fabs(measured - want) < (piano ? 0.01 : 0.002) * want,
                 qPrintable(QString("note %1: %2 Hz, asked %3 Hz").arg(k).arg(measured, 0, 'f', 1).arg(want, 0, 'f', 1)));
    }
    // Released at the end: 150 ms on, the last note is well below what it was.
    const std::size_t end = heard[0] + std::size_t((asked.back().atMs - asked[0].atMs) * Rate / 1000);
    const double before = voice::rms(x, end - std::size_t(Rate / 20), end - std::size_t(Rate / 100));
    const double after = voice::rms(x, end + std::size_t(Rate * 3 / 20), end + std::size_t(Rate / 5));
    QVERIFY2(after < 0.25 * before, qPrintable(QString("%1 before the stop, %2 after").arg(before).arg(after)));
}

void TstVoices::volumeHalvesTheAmplitude()
{
    const std::unique_ptr<TToneDevice> device = rowDevice();
    if (!device)
        QSKIP("the row's server, FluidSynth or its SoundFont is not installed");
    TToneOutput tones(device.get());
    TMonitorRecording rec;
    QVERIFY(rec.Start(FDir.filePath("monitor.raw")));
    // One note at full volume, one at half, the piano's ring between them let die away.
    play(tones, {659}, 400);
    std::this_thread::sleep_for(1200ms);
    tones.SetVolume(50);
    play(tones, {659}, 400);
    std::this_thread::sleep_for(300ms);
    const std::vector<float> x = rec.Stop();
    const std::vector<std::size_t> heard = voice::onsets(x, 0.01f);
    QVERIFY2(heard.size() == 2, qPrintable("onsets at" + describe(heard)));
    const auto level = [&](std::size_t at) { return voice::rms(x, at + std::size_t(Rate / 50), at + std::size_t(Rate * 3 / 10)); };
    const double db = 20.0 * std::log10(level(heard[1]) / level(heard[0]));
    QVERIFY2(std::fabs(db + 6.02) <= 0.5, qPrintable(QString("%1 dB").arg(db, 0, 'f', 2)));
}

QTEST_GUILESS_MAIN(TstVoices)
#include "tst_voices.moc"
