#include "sound/tone_scheduler.h"

#include <QtTest>

#include <vector>

namespace {

constexpr int Rate = 48000;
constexpr int Delay = 400;
constexpr std::int64_t Ms = 1'000'000;

// Runs the scheduler the way the refill callback does: the server asks for
// buffers of varying size, and frame 0 is heard at `originNs`.
struct Run {
    TToneEventQueue queue;
    TToneScheduler scheduler{queue, Rate, Delay};
    std::vector<float> out;
    std::int64_t originNs = 1000 * Ms;

    template <typename Size>
    void callbacks(int count, Size size)
    {
        for (int c = 0; c < count; ++c) {
            const std::size_t at = out.size();
            const std::size_t n = size(c);
            out.resize(at + n);
            scheduler.render(out.data() + at, n, originNs);
        }
    }
    void callbacks(int count) { callbacks(count, [](int) { return std::size_t(256); }); }
    std::int64_t frameNs(double frame) const { return originNs + std::int64_t(frame * 1e9 / Rate); }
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
    void onsetsFollowTimeStampsNotBuffers_data();
    void onsetsFollowTimeStampsNotBuffers();
    void lateStartKeepsNoteLengths();
    void lostStopStillSilences();
    void quietCountsOnlySilenceWithNothingWaiting();
};

void TestToneScheduler::onsetsFollowTimeStampsNotBuffers_data()
{
    QTest::addColumn<int>("pattern");
    QTest::newRow("buffers of 256") << 0;
    QTest::newRow("buffers of 64") << 1;
    QTest::newRow("buffers of scattered sizes") << 2;
}

void TestToneScheduler::onsetsFollowTimeStampsNotBuffers()
{
    QFETCH(int, pattern);
    auto size = [pattern](int c) -> std::size_t {
        switch (pattern) {
        case 1: return 64;
        case 2: return 1 + std::uint32_t(c * 2654435761u) % 700;
        default: return 256;
        }
    };
    Run run;
    // Five notes posted at odd moments, some of them before frame 0.
    const double posted[] = {-300.2, 1000.5, 3333.3, 5000.0, 7777.7, 9100.2};
    for (double frame : posted) {
        run.queue.push({run.frameNs(frame), 880});
        run.queue.push({run.frameNs(frame + 700), 0});
    }
    run.callbacks(2000, size);
    run.out.resize(12000);

    const std::vector<long> found = onsets(run.out);
    QCOMPARE(found.size(), std::size(posted));
    for (std::size_t i = 0; i < found.size(); ++i) {
        // a constant delay, to the frame, wherever the buffers begin
        const long expected = long(std::floor(posted[i])) + Delay;
        QVERIFY2(std::abs(found[i] - expected) <= 1,
                 qPrintable(QString("note %1 at frame %2, expected %3").arg(i).arg(found[i]).arg(expected)));
    }
}

void TestToneScheduler::lateStartKeepsNoteLengths()
{
    // Asked for while the stream was still opening: its frame 0 is heard
    // long after. The tune plays at once, in order, with its lengths.
    Run run;
    const std::int64_t askedNs = run.originNs - 2000 * Ms;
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
    run.callbacks(200);

    // The three notes follow each other with no silence to speak of, so
    // find them by their sound: the first starts in the first buffer.
    const std::vector<long> found = onsets(run.out);
    QVERIFY(!found.empty());
    QVERIFY(found.front() < 256);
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
        accepted += run.queue.push({run.originNs, std::uint16_t(i % 2 ? 0 : 600)});
    run.queue.push({run.originNs, 523});
    run.queue.push({run.originNs, 0});
    QCOMPARE(accepted, int(TToneEventQueue::Capacity));
    run.callbacks(20);
    QVERIFY(run.scheduler.voice().silent());
    QCOMPARE(run.out.back(), 0.0f);
}

void TestToneScheduler::quietCountsOnlySilenceWithNothingWaiting()
{
    // What the device closes its stream on: a note still to come, or one
    // sounding, is not silence.
    Run run;
    run.callbacks(4);
    QCOMPARE(run.scheduler.quietFrames(), 4 * 256);
    run.queue.push({run.frameNs(3000), 660});  // heard at frame 3400
    run.queue.push({run.frameNs(4000), 0});    // silent from 4400 on, after the ramp
    run.callbacks(8);                         // up to 3072: waiting
    QCOMPARE(run.scheduler.quietFrames(), 0);
    run.callbacks(5);                         // up to 4352: sounding
    QCOMPARE(run.scheduler.quietFrames(), 0);
    run.callbacks(5);                         // the stop's ramp ends in the first of these
    QCOMPARE(run.scheduler.quietFrames(), 5 * 256);
    run.queue.push({run.frameNs(9000), 0});    // even a stop to come is something waiting
    run.callbacks(1);
    QCOMPARE(run.scheduler.quietFrames(), 0);
}

QTEST_APPLESS_MAIN(TestToneScheduler)
#include "tst_tone_scheduler.moc"
