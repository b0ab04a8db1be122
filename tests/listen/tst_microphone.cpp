#include "listen/capture_microphone.h"
#include "private_servers.h"
#include "stderr_capture.h"
#include "sung_signal.h"
#include "mic_source.h"

#include <QTest>

#include <poll.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace SungSignal;
using namespace MicSource;
using namespace std::chrono_literals;

namespace {
constexpr unsigned Rate = 48000;

TSegment Voice(int key, int ms = 350, int octaves = 0) { return {TKind::Voice, KeyHz(key, octaves), ms}; }
TSegment Pause(int ms = 150) { return {TKind::Silence, 0.0, ms}; }

// Generous for a loaded machine with two cores: every wait ends as soon as
// what it waits for is there.
constexpr auto Patience = 15s;

bool WaitFor(const std::function<bool()> &done, std::chrono::milliseconds timeout = Patience)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The keys pressed so far, taken as the UI thread takes them.
void TakePresses(TMicrophone &mic, QList<int> &keys)
{
    pollfd wait{mic.PressFd(), POLLIN, 0};
    while (::poll(&wait, 1, 0) > 0) {
        TSungPress press;
        while (mic.PopPress(press))
            keys.append(press.Key);
    }
}

} // namespace

using TSegments = std::vector<TSegment>;
Q_DECLARE_METATYPE(TSegments)

class TstMicrophone : public QObject, private TBothServers {
    Q_OBJECT
private slots:
    void initTestCase();
    void sungInput_data();
    void sungInput();
    void deviceGoesAndComesBack_data() { serverRows(); }
    void deviceGoesAndComesBack();
    void serverGoesAndComesBack_data() { serverRows(); }
    void serverGoesAndComesBack();
    void closeEndsTheStreamAtOnce_data() { serverRows(); }
    void closeEndsTheStreamAtOnce();

private:
    static void serverRows();
    // The row's server, pointed at, and the backend to take on it.
    TPrivateServer *useRowServer(TMicrophone::TOptions &options);
    // Opens MIC and waits until it listens.
    static bool Listen(TMicrophone &mic);
    // Plays SEGMENTS into the microphone, then waits for the keys they
    // press: until EXPECTED came, or a while after the end when none should.
    QList<int> Sing(TMicrophone &mic, const TSegments &segments, int expected);

    QTemporaryDir FWavs;
};

void TstMicrophone::initTestCase()
{
    QVERIFY(StartInstalled());
    for (TPrivateServer *server : {static_cast<TPrivateServer *>(FPulse.get()), static_cast<TPrivateServer *>(FPipeWire.get())}) {
        if (!server)
            continue;
        server->UseIt();
        QVERIFY(!LoadMic().isEmpty());
    }
    TMicrophone mic;
    QVERIFY2(mic.Reason().empty() && mic.State() == TMicrophoneState::Closed, mic.Reason().c_str());
}

void TstMicrophone::serverRows()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("backend");
    QTest::newRow("PipeWire") << "pipewire" << int(TSoundBackend::PipeWire);
    QTest::newRow("PulseAudio") << "pulseaudio" << int(TSoundBackend::Pulse);
}

TPrivateServer *TstMicrophone::useRowServer(TMicrophone::TOptions &options)
{
    QFETCH(QString, server);
    QFETCH(int, backend);
    TPrivateServer *s = server == "pipewire" ? static_cast<TPrivateServer *>(FPipeWire.get()) : FPulse.get();
    if (!s)
        return nullptr;
    s->UseIt();
    options.Backend = TSoundBackend(backend);
    return s;
}

bool TstMicrophone::Listen(TMicrophone &mic)
{
    mic.Open();
    return WaitFor([&] { return mic.State() == TMicrophoneState::Listening; });
}

QList<int> TstMicrophone::Sing(TMicrophone &mic, const TSegments &segments, int expected)
{
    // Some silence first: the sink wakes up for the player.
    TSegments all{Pause(300)};
    all.insert(all.end(), segments.begin(), segments.end());
    all.push_back(Pause(300));
    const std::vector<float> samples = Render(all, Rate).Samples;
    const QString wav = FWavs.filePath("sung.wav");
    if (!WriteWav(wav, samples))
        return {-1};
    QList<int> keys;
    QProcess play;
    play.start("paplay", {"--device=mic", wav});
    play.waitForStarted(5000);
    // Until all the keys came; where none should, for as long as the input
    // and a while after, the tracker's delay and more. The player itself may
    // wait long for the sink to drain, so its end is not waited for.
    const auto inputMs = std::chrono::milliseconds(samples.size() * 1000 / Rate);
    WaitFor([&] {
        TakePresses(mic, keys);
        return expected > 0 && keys.size() >= expected;
    },
            expected > 0 ? inputMs + Patience : inputMs + 1500ms);
    play.kill();
    play.waitForFinished(5000);
    TakePresses(mic, keys);
    return keys;
}

// Sung inputs through the real server into the microphone: the keys pressed.
void TstMicrophone::sungInput_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("backend");
    QTest::addColumn<TSegments>("input");
    QTest::addColumn<QList<int>>("keys");

    const QList<int> melody{1, 3, 5, 2, 7, 4};
    TSegments voice, octaveDown;
    for (int key : melody) {
        voice.insert(voice.end(), {Voice(key), Pause(100)});
        octaveDown.insert(octaveDown.end(), {Voice(key, 350, -1), Pause(100)});
    }
    const struct {
        const char *name;
        TSegments input;
        QList<int> keys;
    } cases[] = {
        {"a melody", voice, melody},
        {"an octave down", octaveDown, melody},
        {"a held note", {Voice(3, 2500)}, {3}},
        {"noise", {{TKind::Noise, 0.0, 2000, -12.0}}, {}},
        {"silence", {Pause(2000)}, {}},
        {"a black key between two white ones",
         {Voice(1), Pause(100), {TKind::Voice, KeyHz(1, 0, 100), 350}, Pause(100), Voice(2)},
         {1, 2}},
    };
    for (const auto &[server, backend] : {std::pair{"pipewire", TSoundBackend::PipeWire}, {"pulseaudio", TSoundBackend::Pulse}})
        for (const auto &c : cases)
            QTest::newRow(qPrintable(QString("%1: %2").arg(server, c.name))) << server << int(backend) << c.input << c.keys;
}

void TstMicrophone::sungInput()
{
    QFETCH(TSegments, input);
    QFETCH(QList<int>, keys);
    TMicrophone::TOptions options;
    if (!useRowServer(options))
        QSKIP("server not installed");
    TMicrophone mic(options);
    QVERIFY2(Listen(mic), mic.Reason().c_str());
    QCOMPARE(Sing(mic, input, int(keys.size())), keys);
}

// The source goes away: one line, the menu's reason; it comes back: the
// microphone hears it again, unasked.
void TstMicrophone::deviceGoesAndComesBack()
{
    TMicrophone::TOptions options;
    if (!useRowServer(options))
        QSKIP("server not installed");
    TMicrophone mic(options);
    QVERIFY2(Listen(mic), mic.Reason().c_str());

    TStderrCapture said;
    const QString index = Run("pactl", {"list", "short", "modules"}).split('\n').filter("sink_name=mic").value(0).section('\t', 0, 0);
    QVERIFY(!index.isEmpty());
    Run("pactl", {"unload-module", index});
    const bool lost = WaitFor([&] { return mic.State() == TMicrophoneState::NoDevice; });
    const std::string reason = mic.Reason();
    const bool found = !LoadMic().isEmpty() && WaitFor([&] { return mic.State() == TMicrophoneState::Listening; });
    const QString lines = said.Release();
    QVERIFY2(lost, qPrintable(lines));
    QCOMPARE(reason, std::string("no microphone"));
    QVERIFY2(found, qPrintable(QString("%1 %2").arg(int(mic.State())).arg(mic.Reason().c_str())));
    QCOMPARE(lines.split('\n', Qt::SkipEmptyParts).filter("microphone").size(), 1);
    QCOMPARE(Sing(mic, {Voice(5)}, 1), QList<int>{5});
}

// The server goes away while the microphone is on: one line; it comes back
// and the microphone is heard again.
void TstMicrophone::serverGoesAndComesBack()
{
    TMicrophone::TOptions options;
    TPrivateServer *server = useRowServer(options);
    if (!server)
        QSKIP("server not installed");
    TMicrophone mic(options);
    QVERIFY2(Listen(mic), mic.Reason().c_str());

    TStderrCapture said;
    server->Stop();
    const bool lost = WaitFor([&] { return mic.State() == TMicrophoneState::NoServer; });
    const bool back = server->Start() && !LoadMic().isEmpty()
                      && WaitFor([&] { return mic.State() == TMicrophoneState::Listening; });
    const QString lines = said.Release();
    QVERIFY2(lost, qPrintable(lines));
    QVERIFY2(back, qPrintable(QString("%1 %2 %3").arg(int(mic.State())).arg(mic.Reason().c_str(), lines)));
    QCOMPARE(lines.split('\n', Qt::SkipEmptyParts).filter("microphone").size(), 1);
    QCOMPARE(Sing(mic, {Voice(2)}, 1), QList<int>{2});
}

// Nothing listens once the microphone is closed: the server lists no capture
// stream of ours as soon as Close() returns, and opening again is heard.
void TstMicrophone::closeEndsTheStreamAtOnce()
{
    TMicrophone::TOptions options;
    if (!useRowServer(options))
        QSKIP("server not installed");
    TMicrophone mic(options);
    QCOMPARE(CaptureStreams(), 0);
    QVERIFY2(Listen(mic), mic.Reason().c_str());
    QCOMPARE(CaptureStreams(), 1);
    mic.Close();
    QCOMPARE(int(mic.State()), int(TMicrophoneState::Closed));
    QCOMPARE(CaptureStreams(), 0);
    QVERIFY2(Listen(mic), mic.Reason().c_str());
    QCOMPARE(Sing(mic, {Voice(6)}, 1), QList<int>{6});
}

QTEST_GUILESS_MAIN(TstMicrophone)
#include "tst_microphone.moc"
