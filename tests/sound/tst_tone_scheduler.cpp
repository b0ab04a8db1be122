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
    // How long before its first frame is heard a buffer is rendered.
    std::int64_t lagNs = 5 * Ms;

    template <typename Size>
    void callbacks(int count, Size size)
    {
        for (int c = 0; c < count; ++c) {
            const std::size_t at = out.size();
            const std::size_t n = size(c);
            out.resize(at + n);
            scheduler.Render(out.data() + at, n, originNs, frameNs(double(at)) - lagNs);
        }
    }
    void callbacks(int count)
    {
        callbacks(count, [](int) { return std::size_t(256); });
    }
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

struct Sound {
    long begin, end; // frames; end: where the stop's ramp begins
};

// Runs of sound in `x`, split by silences of more than 10 frames.
std::vector<Sound> sounds(const std::vector<float> &x, int rampFrames)
{
    std::vector<Sound> out;
    for (long begin : onsets(x)) {
        long i = begin + 1, lastLoud = i;
        while (i < long(x.size()) && i - lastLoud <= 10) {
            if (x[std::size_t(i)] != 0.0f)
                lastLoud = i;
            ++i;
        }
        out.push_back({begin, lastLoud + 1 - rampFrames});
    }
    return out;
}

QString describe(const std::vector<Sound> &heard)
{
    QString list;
    for (const Sound &n : heard)
        list += QString(" %1..%2").arg(n.begin).arg(n.end);
    return list;
}

} // namespace

class TstToneScheduler : public QObject {
    Q_OBJECT
private slots:
    void onsetsFollowTimeStampsNotBuffers_data();
    void onsetsFollowTimeStampsNotBuffers();
    void lateTonesKeepTime_data();
    void lateTonesKeepTime();
    void heldNoteEndsAtItsOwnStop();
    void serverCatchingUpOnAStallKeepsTime_data();
    void serverCatchingUpOnAStallKeepsTime();
    void lostStopStillSilences();
    void quietCountsOnlySilenceWithNothingWaiting();
};

void TstToneScheduler::onsetsFollowTimeStampsNotBuffers_data()
{
    QTest::addColumn<int>("pattern");
    QTest::newRow("buffers of 256") << 0;
    QTest::newRow("buffers of 64") << 1;
    QTest::newRow("buffers of scattered sizes") << 2;
}

void TstToneScheduler::onsetsFollowTimeStampsNotBuffers()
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
        run.queue.Push({run.frameNs(frame), 880});
        run.queue.Push({run.frameNs(frame + 700), 0});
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

using Notes = QList<QPair<int, int>>; // due frame of the start, of the stop

void TstToneScheduler::lateTonesKeepTime_data()
{
    // Frames are the stream's; it reaches frame 0 first, so an event due
    // before 0 is late by that much. 48 frames are 1 ms; the tolerance is 20 ms.
    QTest::addColumn<Notes>("asked");
    QTest::addColumn<Notes>("heard");
    QTest::addColumn<int>("stalls"); // stalls that dropped notes
    QTest::newRow("late by less than the tolerance: lengths kept, caught up in the silence")
        << Notes{{-480, 4320}, {9600, 12000}} << Notes{{0, 4800}, {9600, 12000}} << 0;
    QTest::newRow("late within its length: what is left, up to its own stop")
        << Notes{{-4800, 9600}, {19200, 21600}} << Notes{{0, 9600}, {19200, 21600}} << 0;
    QTest::newRow("late past its length: dropped, the note due now sounds")
        << Notes{{-19200, -14400}, {-9600, 4800}, {9600, 12000}} << Notes{{0, 4800}, {9600, 12000}} << 1;
    QTest::newRow("late past its length, next note joined in one tick")
        << Notes{{-14400, -9600}, {-9600, -4800}, {-4800, 4800}} << Notes{{0, 4800}} << 1;
    QTest::newRow("late past the length of every note: silence, then on time")
        << Notes{{-19200, -14400}, {-9600, -4800}, {4800, 7200}} << Notes{{4800, 7200}} << 1;
    QTest::newRow("stop just past due: nothing left to hear")
        << Notes{{-9600, -4800}, {-4800, 0}, {2400, 4800}} << Notes{{2400, 4800}} << 1;
}

void TstToneScheduler::lateTonesKeepTime()
{
    QFETCH(Notes, asked);
    QFETCH(Notes, heard);
    QFETCH(int, stalls);
    Run run;
    auto askedNs = [&](int dueFrame) { return run.frameNs(dueFrame - Delay); };
    // Distinct pitches, so that notes joined in one tick are still told apart.
    std::uint16_t hz = 523;
    for (const auto &[start, stop] : asked) {
        run.queue.Push({askedNs(start), hz});
        run.queue.Push({askedNs(stop), 0});
        hz += 200;
    }
    run.callbacks(100);

    const std::vector<Sound> found = sounds(run.out, run.scheduler.Voice().RampFrames());
    QString expected;
    for (const auto &[start, stop] : heard)
        expected += QString(" %1..%2").arg(start).arg(stop);
    bool same = found.size() == std::size_t(heard.size());
    for (std::size_t i = 0; same && i < found.size(); ++i)
        same = std::abs(found[i].begin - heard[qsizetype(i)].first) <= 3 && std::abs(found[i].end - heard[qsizetype(i)].second) <= 3;
    QVERIFY2(same, qPrintable("heard" + describe(found) + ", expected" + expected));
    QCOMPARE(run.scheduler.DroppingStalls(), stalls);
}

void TstToneScheduler::heldNoteEndsAtItsOwnStop()
{
    // A key held through the stall: its stop comes after the stream is back.
    Run run;
    run.queue.Push({run.frameNs(-4800 - Delay), 659});
    run.callbacks(10);
    run.queue.Push({run.frameNs(6000 - Delay), 0});
    run.callbacks(40);
    const std::vector<Sound> found = sounds(run.out, run.scheduler.Voice().RampFrames());
    QCOMPARE(found.size(), std::size_t(1));
    QCOMPARE(found[0].begin, 0);
    QVERIFY2(std::abs(found[0].end - 6000) <= 3, qPrintable(describe(found)));
    QCOMPARE(run.scheduler.DroppingStalls(), 0);
}

void TstToneScheduler::serverCatchingUpOnAStallKeepsTime_data()
{
    // The server stalls for a second, then asks for buffers faster than
    // time passes while its timeline says they are on time: what counts is
    // that they are rendered a second late, and that a frame rendered is
    // heard once, after the ones rendered before it.
    QTest::addColumn<int>("burst");     // buffers of 256 asked for on its return
    QTest::addColumn<int>("spacingUs"); // between them
    QTest::addColumn<bool>("onTime");   // its timeline then on time again, else still a second old
    QTest::addColumn<bool>("whole");    // the sounding note heard in one piece
    QTest::newRow("a short burst: heard as asked") << 3 << 0 << true << true;
    QTest::newRow("ten buffers at once: the rest of them silent") << 10 << 0 << true << false;
    // PipeWire 1.4 asks for the whole stall in about 7 ms.
    QTest::newRow("the whole stall at once") << 188 << 0 << true << false;
    QTest::newRow("the whole stall, faster than time") << 188 << 250 << true << false;
    // A full buffer at once, then a buffer as each is played: the buffer's
    // frames are heard after each other, none silenced.
    QTest::newRow("a timeline that stays behind, the buffer refilled as it plays") << 3 << 0 << false << true;
}

void TstToneScheduler::serverCatchingUpOnAStallKeepsTime()
{
    QFETCH(int, burst);
    QFETCH(int, spacingUs);
    QFETCH(bool, onTime);
    QFETCH(bool, whole);
    Run run;
    run.callbacks(20); // up to frame 5120, on time
    const long stalledAt = 5120;
    const std::int64_t resumedNs = run.frameNs(stalledAt) - run.lagNs + 1000 * Ms;
    // Asked during the stall: one note over, one sounding when it ends, one still to come.
    run.queue.Push({resumedNs - 800 * Ms, 523});
    run.queue.Push({resumedNs - 600 * Ms, 0});
    run.queue.Push({resumedNs - 100 * Ms, 659});
    run.queue.Push({resumedNs + 100 * Ms, 0});
    run.queue.Push({resumedNs + 200 * Ms, 784});
    run.queue.Push({resumedNs + 300 * Ms, 0});
    auto render = [&run](std::int64_t nowNs) {
        const std::size_t at = run.out.size();
        run.out.resize(at + 256);
        run.scheduler.Render(run.out.data() + at, 256, run.originNs, nowNs);
    };
    for (int c = 0; c < burst; ++c)
        render(resumedNs + std::int64_t(c) * spacingUs * 1000);
    // Then a buffer each time one is played, the first one a buffer after
    // the burst's last.
    const long after = long(run.out.size());
    const std::int64_t bufferNs = 256 * 1'000'000'000LL / Rate;
    const std::int64_t afterNs = resumedNs + std::int64_t(burst - 1) * spacingUs * 1000 + bufferNs;
    if (onTime)
        run.originNs += afterNs + run.lagNs - run.frameNs(after);
    for (int c = 0; c < 100; ++c)
        render(afterNs + c * bufferNs);
    // Where a time stamp is due: on the server's timeline, or after the
    // frames heard since the return.
    auto dueAt = [&](std::int64_t atNs) {
        if (onTime)
            return long((atNs - run.frameNs(after)) * Rate / 1'000'000'000) + after + Delay;
        return long((atNs - resumedNs) * Rate / 1'000'000'000) + stalledAt + Delay;
    };

    const std::vector<Sound> found = sounds(run.out, run.scheduler.Voice().RampFrames());
    QVERIFY2(found.size() >= 2, qPrintable(describe(found)));
    // The sounding one starts with the burst and stops at its own time,
    // the next one sounds on time, both to the frame.
    auto near = [](long a, long b) { return std::abs(a - b) <= 3; };
    const Sound &held = found[found.size() - 2], &next = found.back();
    QVERIFY2(near(found[0].begin, stalledAt) && near(held.end, dueAt(resumedNs + 100 * Ms)), qPrintable(describe(found)));
    QVERIFY2(near(next.begin, dueAt(resumedNs + 200 * Ms)) && near(next.end, dueAt(resumedNs + 300 * Ms)),
             qPrintable(describe(found)));
    QVERIFY2(!whole || found.size() == 2, qPrintable(describe(found)));
    // Heard for what was left of it at the return, and its delay: however
    // long the burst, it adds no more than a late buffer may run ahead of
    // now, the tolerance and a buffer.
    long heard = 0;
    for (std::size_t i = 0; i + 1 < found.size(); ++i)
        heard += found[i].end - found[i].begin;
    const long left = 100 * Rate / 1000, ahead = long(TToneScheduler::LateToleranceNs * Rate / 1'000'000'000) + 256;
    QVERIFY2(heard >= left - 3 && heard <= left + Delay + ahead,
             qPrintable(QString("heard for %1 frames, %2 were left:").arg(heard).arg(left) + describe(found)));
    QCOMPARE(run.scheduler.DroppingStalls(), 1);
}

void TstToneScheduler::lostStopStillSilences()
{
    Run run;
    // Far more events than the queue holds, before any callback; the last is a stop.
    int accepted = 0;
    for (int i = 0; i < int(TToneEventQueue::Capacity) + 10; ++i)
        accepted += run.queue.Push({run.originNs, std::uint16_t(i % 2 ? 0 : 600)});
    run.queue.Push({run.originNs, 523});
    run.queue.Push({run.originNs, 0});
    QCOMPARE(accepted, int(TToneEventQueue::Capacity));
    run.callbacks(20);
    QVERIFY(run.scheduler.Voice().Silent());
    QCOMPARE(run.out.back(), 0.0f);
}

void TstToneScheduler::quietCountsOnlySilenceWithNothingWaiting()
{
    // What the device closes its stream on: a note still to come, or one
    // sounding, is not silence.
    Run run;
    run.callbacks(4);
    QCOMPARE(run.scheduler.QuietFrames(), 4 * 256);
    run.queue.Push({run.frameNs(3000), 660}); // heard at frame 3400
    run.queue.Push({run.frameNs(4000), 0});   // silent from 4400 on, after the ramp
    run.callbacks(8);                         // up to 3072: waiting
    QCOMPARE(run.scheduler.QuietFrames(), 0);
    run.callbacks(5); // up to 4352: sounding
    QCOMPARE(run.scheduler.QuietFrames(), 0);
    run.callbacks(5); // the stop's ramp ends in the first of these
    QCOMPARE(run.scheduler.QuietFrames(), 5 * 256);
    run.queue.Push({run.frameNs(9000), 0}); // even a stop to come is something waiting
    run.callbacks(1);
    QCOMPARE(run.scheduler.QuietFrames(), 0);
}

QTEST_APPLESS_MAIN(TstToneScheduler)
#include "tst_tone_scheduler.moc"
