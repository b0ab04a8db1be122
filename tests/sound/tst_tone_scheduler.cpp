#include "sound/tone_scheduler.h"

#include <QtTest>

#include <vector>

namespace {

constexpr int Rate = 48000;
constexpr int Buffer = 256;
constexpr int Delay = 400;
constexpr std::int64_t Ms = 1'000'000;

// Runs the scheduler the way an audio callback would, each call late by
// `lateNs(call)`, and keeps everything it rendered.
struct Run {
    TToneEventQueue queue;
    TToneScheduler scheduler{queue, Rate, Delay};
    std::vector<float> out;
    std::int64_t startNs = 1000 * Ms;

    template <typename Late>
    void callbacks(int count, Late lateNs)
    {
        for (int c = 0; c < count; ++c) {
            const std::size_t at = out.size();
            out.resize(at + Buffer);
            const std::int64_t onTime = startNs + std::int64_t(at) * 1'000'000'000 / Rate;
            scheduler.render(out.data() + at, Buffer, onTime + lateNs(c));
        }
    }
    std::int64_t frameNs(double frame) const { return startNs + std::int64_t(frame * 1e9 / Rate); }
};

// Frames where a sound begins after silence. The voice's first frame of a
// note is 0 (the ramp and the wave both start there), so step back one.
std::vector<long> onsets(const std::vector<float> &x)
{
    std::vector<long> out;
    long silentRun = 1000;
    for (long i = 0; i < long(x.size()); ++i) {
        if (x[std::size_t(i)] != 0.0f) {
            if (silentRun > 10)
                out.push_back(i - 1);
            silentRun = 0;
        } else {
            ++silentRun;
        }
    }
    return out;
}

} // namespace

class TestToneScheduler : public QObject {
    Q_OBJECT
private slots:
    void onsetsFollowTimeStampsNotCallbacks_data();
    void onsetsFollowTimeStampsNotCallbacks();
    void lateStartKeepsNoteLengths();
    void lostStopStillSilences();
};

void TestToneScheduler::onsetsFollowTimeStampsNotCallbacks_data()
{
    QTest::addColumn<int>("pattern");
    QTest::newRow("callbacks on time") << 0;
    QTest::newRow("callbacks late by up to 2 ms") << 1;
    QTest::newRow("callbacks in pairs") << 2;
}

void TestToneScheduler::onsetsFollowTimeStampsNotCallbacks()
{
    QFETCH(int, pattern);
    auto late = [pattern](int c) -> std::int64_t {
        switch (pattern) {
        case 1: return std::int64_t(std::uint32_t(c * 2654435761u) % 2000) * 1000; // scattered, 0..2 ms
        case 2: return c % 2 ? 0 : Buffer * 1'000'000'000LL / Rate; // two at once
        default: return 0;
        }
    };
    Run run;
    // Five notes posted at odd moments between callbacks.
    const double posted[] = {1000.5, 3333.3, 5000.0, 7777.7, 9100.2};
    for (double frame : posted) {
        run.queue.push({run.frameNs(frame), 880});
        run.queue.push({run.frameNs(frame + 700), 0});
    }
    run.callbacks(60, late);

    const std::vector<long> found = onsets(run.out);
    QCOMPARE(found.size(), std::size(posted));
    for (std::size_t i = 0; i < found.size(); ++i) {
        // a constant delay, to 0.1 ms, whatever the callbacks did (a buffer is 5.3 ms)
        const long expected = long(posted[i]) + Delay;
        QVERIFY2(std::abs(found[i] - expected) <= 5,
                 qPrintable(QString("note %1 at frame %2, expected %3").arg(i).arg(found[i]).arg(expected)));
    }
}

void TestToneScheduler::lateStartKeepsNoteLengths()
{
    // Asked for while the device was still opening: the first callback comes
    // long after. The tune plays at once, in order, with its lengths.
    Run run;
    const std::int64_t askedNs = run.startNs - 2000 * Ms;
    const std::int64_t lengthsMs[] = {140, 140, 280};
    const std::uint16_t pitch[] = {523, 659, 784};
    std::int64_t t = askedNs;
    for (int i = 0; i < 3; ++i) {
        run.queue.push({t, pitch[i]});
        t += lengthsMs[i] * Ms;
        run.queue.push({t, 0});
        run.queue.push({t, pitch[(i + 1) % 3]});  // stop and next start in one tick
        run.queue.push({t, 0});
    }
    run.callbacks(200, [](int) { return 0; });

    // The three notes follow each other with no silence to speak of, so
    // find them by their sound: the first starts in the first buffer.
    const std::vector<long> found = onsets(run.out);
    QVERIFY(!found.empty());
    QVERIFY(found.front() < Buffer);
    long end = long(run.out.size()) - 1;
    while (end > 0 && run.out[std::size_t(end)] == 0.0f)
        --end;
    const long total = (140 + 140 + 280) * Rate / 1000;
    QVERIFY2(std::abs((end - found.front()) - total) <= TSquareVoice::RampSeconds * Rate + 2,
             qPrintable(QString("tune lasted %1 frames, expected %2").arg(end - found.front()).arg(total)));
}

void TestToneScheduler::lostStopStillSilences()
{
    Run run;
    // Far more events than the queue holds, before any callback; the last is a stop.
    int accepted = 0;
    for (int i = 0; i < int(TToneEventQueue::Capacity) + 10; ++i)
        accepted += run.queue.push({run.startNs, std::uint16_t(i % 2 ? 0 : 600)});
    run.queue.push({run.startNs, 523});
    run.queue.push({run.startNs, 0});
    QCOMPARE(accepted, int(TToneEventQueue::Capacity));
    run.callbacks(20, [](int) { return 0; });
    QVERIFY(run.scheduler.voice().silent());
    QCOMPARE(run.out.back(), 0.0f);
}

QTEST_APPLESS_MAIN(TestToneScheduler)
#include "tst_tone_scheduler.moc"
