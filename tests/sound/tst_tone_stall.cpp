#include "sound/tone_output.h"
#include "sound/timer_pitch.h"
#include "sound/tone_device.h"
#include "private_servers.h"
#include "stderr_capture.h"
#include "wave_analysis.h"

#include <QtTest>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

double msBetween(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }
double lengthMs(const wave::Note &n) { return double(n.end - n.begin) * 1000.0 / TMonitorRecording::Rate; }

QString describe(const std::vector<wave::Note> &heard)
{
    QString list;
    for (const wave::Note &n : heard)
        list += QString(" %1 Hz at %2 ms for %3 ms;")
                    .arg(n.hz, 0, 'f', 1)
                    .arg(n.begin * 1000.0 / TMonitorRecording::Rate, 0, 'f', 1)
                    .arg(lengthMs(n), 0, 'f', 1);
    return list;
}

// The heard notes of one pitch.
std::vector<wave::Note> notesOf(const std::vector<wave::Note> &heard, std::uint16_t hz)
{
    std::vector<wave::Note> out;
    for (const wave::Note &n : heard)
        if (std::fabs(n.hz - TimerPitch(hz)) < 0.01 * TimerPitch(hz))
            out.push_back(n);
    return out;
}

int pidIn(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().trimmed().toInt();
}

bool runPipeWireTool(const QString &runDir, const QString &tool, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PIPEWIRE_RUNTIME_DIR", runDir);
    p.setProcessEnvironment(env);
    p.start(tool, args);
    return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

// A sound server that stops pulling samples for seconds (the program's
// stream unlinked, the server frozen) while a melody plays and keys are
// pressed: once it pulls again, only the note that should be sounding then
// is heard, for what is left of it, and the next keys sound on time.
class TstToneStall : public QObject, private TBothServers {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void onlyTheNoteDueNowIsHeard_data();
    void onlyTheNoteDueNowIsHeard();

private:
    std::vector<int> stopped; // PIDs held by SIGSTOP, for cleanup
};

void TstToneStall::initTestCase() { QVERIFY(StartInstalled()); }

void TstToneStall::cleanup()
{
    // A failed row must not leave a server frozen for the next.
    for (int pid : stopped)
        ::kill(pid, SIGCONT);
    stopped.clear();
    if (FPipeWire)
        runPipeWireTool(FDir.filePath("pw/run"), "pw-link", {"cantorel:output_MONO", "cantorel_null:playback_MONO"});
}

void TstToneStall::onlyTheNoteDueNowIsHeard_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("stall"); // unlink, or the pid file of the process to stop
    // The server runs the graph's missed cycles back to back once it goes
    // on: the monitor then records a burst of the note due, which nobody
    // hears in time, ahead of the rest of it.
    QTest::addColumn<bool>("catchesUp");
    QTest::newRow("PipeWire, stream unlinked") << "pipewire" << int(TSoundBackend::PipeWire) << "unlink" << false;
    QTest::newRow("PipeWire, server stopped") << "pipewire" << int(TSoundBackend::PipeWire) << "pipewire.pid" << true;
    QTest::newRow("PulseAudio, server stopped") << "pulseaudio" << int(TSoundBackend::Pulse) << "server.pid" << false;
    // A fresh stream after the stall: no burst recorded.
    QTest::newRow("PulseAudio client on PipeWire, server stopped")
        << "pipewire" << int(TSoundBackend::Pulse) << "pipewire.pid" << false;
}

void TstToneStall::onlyTheNoteDueNowIsHeard()
{
    QFETCH(QString, server);
    QFETCH(int, backend);
    QFETCH(QString, stall);
    QFETCH(bool, catchesUp);
    TPrivateServer *const s = server == "pipewire" ? static_cast<TPrivateServer *>(FPipeWire.get()) : FPulse.get();
    if (!s)
        QSKIP("the row's sound server is not installed");
    s->UseIt();
    const QString serverDir = FDir.filePath(server == "pipewire" ? "pw" : "pulse");
    const QString runDir = serverDir + "/run";

    TStderrCapture err;
    TToneDevice::TOptions options;
    options.Backend = TSoundBackend(backend);
    TToneDevice device(options);
    QVERIFY(device.WaitUntilOpen(10s));
    TToneOutput tones(&device);
    TMonitorRecording rec;
    QVERIFY(rec.Start(FDir.filePath("monitor.raw")));

    auto note = [&tones](std::uint16_t hz, std::chrono::milliseconds length, std::chrono::milliseconds gap) {
        tones.StartTone(hz);
        std::this_thread::sleep_for(length);
        tones.StopTone();
        std::this_thread::sleep_for(gap);
    };
    // Before: heard as usual.
    note(523, 150ms, 60ms);

    // A note sounds when the server stops pulling; keys are pressed meanwhile.
    tones.StartTone(587);
    std::this_thread::sleep_for(100ms);
    int pid = 0;
    if (stall == "unlink") {
        QVERIFY(runPipeWireTool(runDir, "pw-link", {"-d", "cantorel:output_MONO", "cantorel_null:playback_MONO"}));
    } else {
        pid = pidIn(serverDir + "/" + stall);
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        stopped.push_back(pid);
    }
    std::this_thread::sleep_for(100ms);
    tones.StopTone();
    std::this_thread::sleep_for(60ms);
    const std::uint16_t missed[] = {659, 698, 784, 880, 988};
    for (std::uint16_t hz : missed)
        note(hz, 150ms, 60ms);
    // Held across the return: what is left of it is the note due then. Long
    // enough that a server which a busy machine keeps waiting after SIGCONT
    // (over 300 ms seen, with two cores and other suites running) is back
    // while the note is still due.
    constexpr auto HeldFor = 700ms;
    const auto held = Clock::now();
    tones.StartTone(1047);
    std::this_thread::sleep_for(100ms);
    const auto back = Clock::now();
    if (stall == "unlink") {
        QVERIFY(runPipeWireTool(runDir, "pw-link", {"cantorel:output_MONO", "cantorel_null:playback_MONO"}));
    } else {
        QCOMPARE(::kill(pid, SIGCONT), 0);
        stopped.clear();
    }
    std::this_thread::sleep_until(held + HeldFor);
    const auto heldEnd = Clock::now();
    tones.StopTone();
    const int underrunsAfter = device.Stats().Underruns; // the stall itself counts as some
    std::this_thread::sleep_for(60ms);
    // After: on time again.
    note(1175, 150ms, 60ms);
    note(1319, 150ms, 60ms);
    std::this_thread::sleep_for(300ms);
    std::vector<wave::Note> heard = wave::notes(rec.Stop(), TMonitorRecording::Rate);
    wave::joinDropouts(heard, TMonitorRecording::Rate);
    const bool underran = device.Stats().Underruns > underrunsAfter;
    const QString list = describe(heard);
    const double leftMs = msBetween(back, heldEnd);
    qInfo("heard:%s", qPrintable(list));

    // A PipeWire server catching up on the stall may play pieces of the
    // note due then in a burst (the stream cannot keep up with cycles run
    // back to back); their pitch reads off. A note played again would last
    // its 150 ms.
    const auto pieces = std::remove_if(heard.begin(), heard.end(), [](const wave::Note &n) { return lengthMs(n) < 30.0; });
    if (pieces != heard.end())
        qWarning("%d piece(s) under 30 ms while the server caught up:%s", int(heard.end() - pieces), qPrintable(list));
    heard.erase(pieces, heard.end());
    // No old note.
    for (std::uint16_t hz : missed)
        QVERIFY2(notesOf(heard, hz).empty(), qPrintable(QString("%1 Hz, asked during the stall, was heard:").arg(hz) + list));
    // The held note: what was left of it, up to its own stop.
    const std::vector<wave::Note> due = notesOf(heard, 1047);
    QVERIFY2(!due.empty(), qPrintable("the note due at the return was not heard:" + list));
    const wave::Note &last = due.back();
    const double longestMs = catchesUp ? double(HeldFor.count()) + 25.0 : leftMs + 25.0; // with a burst: never stretched
    QVERIFY2(lengthMs(last) > 100.0 && lengthMs(last) < longestMs,
             qPrintable(QString("the held note lasted %1 ms, %2 ms were left:").arg(lengthMs(last)).arg(leftMs) + list));
    // The next keys on time: after the held note's gap, with their lengths and spacing.
    const std::vector<wave::Note> next = notesOf(heard, 1175), after = notesOf(heard, 1319);
    QVERIFY2(next.size() == 1 && after.size() == 1, qPrintable("heard" + list));
    const double gapMs = double(next[0].begin - last.end) * 1000.0 / TMonitorRecording::Rate;
    const double spacingMs = double(after[0].begin - next[0].begin) * 1000.0 / TMonitorRecording::Rate;
    const double slackMs = underran ? 50.0 : 12.0; // a server that ran dry on a loaded machine: reported
    if (underran)
        qWarning("the stream ran dry meanwhile; timing checked to %.0f ms", slackMs);
    QVERIFY2(std::fabs(gapMs - 60.0) < slackMs, qPrintable(QString("gap %1 ms:").arg(gapMs) + list));
    QVERIFY2(std::fabs(spacingMs - 210.0) < slackMs, qPrintable(QString("spacing %1 ms:").arg(spacingMs) + list));
    QVERIFY2(std::fabs(lengthMs(next[0]) - 150.0) < slackMs && std::fabs(lengthMs(after[0]) - 150.0) < slackMs,
             qPrintable("heard" + list));

    // Said once, in one line.
    const QString text = err.Release();
    QCOMPARE(text.count("stalled"), 1);
}

QTEST_GUILESS_MAIN(TstToneStall)
#include "tst_tone_stall.moc"
