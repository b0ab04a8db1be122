/*
 * Feeds TFrameClock made-up reports of when frame 0 was heard and checks the origin it estimates
 * from them. One test scatters the reports around a known time and bounds how far the estimate
 * strays; the other moves the time itself, which a single report must be enough to show. The
 * random seed is fixed, so each run sees the same reports.
 */
#include "sound/frame_clock.h"

#include <QtTest>

#include <random>

namespace {
constexpr std::int64_t Ms = 1'000'000;
constexpr std::int64_t Truth = 5000 * Ms;
} // namespace

class TstFrameClock : public QObject {
    Q_OBJECT
private slots:
    void settlesOnTheTimelineThroughNoise_data();
    void settlesOnTheTimelineThroughNoise();
    void followsAMovedTimelineAtOnce();
};

void TstFrameClock::settlesOnTheTimelineThroughNoise_data()
{
    QTest::addColumn<std::int64_t>("spreadNs");
    QTest::addColumn<std::int64_t>("biasNs");
    QTest::newRow("reports within 0.5 ms either way") << 1 * Ms << -Ms / 2;
    QTest::newRow("reports up to 2.5 ms late") << 5 * Ms / 2 << std::int64_t(0);
}

void TstFrameClock::settlesOnTheTimelineThroughNoise()
{
    // The server's reports of "frame 0 was heard at" scatter by its and our
    // scheduling; the estimate must scatter far less, or notes would.
    QFETCH(std::int64_t, spreadNs);
    QFETCH(std::int64_t, biasNs);
    std::mt19937_64 random(3);
    TFrameClock clock;
    QVERIFY(!clock.Valid());
    // The scatter is even over spreadNs, so the mean lies half a spread above the earliest report:
    // at Truth in the first row, at Truth + 1.25 ms in the second.
    const std::int64_t mean = Truth + biasNs + spreadNs / 2;
    std::int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (int i = 0; i < 2000; ++i) {
        clock.Observe(Truth + biasNs + std::int64_t(random() % std::uint64_t(spreadNs)));
        QVERIFY(clock.Valid());
        // The first 200 reports are for settling and do not count as wander.
        if (i >= 200) {
            lo = std::min(lo, clock.OriginNs());
            hi = std::max(hi, clock.OriginNs());
        }
    }
    QVERIFY2(hi - lo < spreadNs / 3, qPrintable(QString("estimate wandered over %1 us").arg((hi - lo) / 1000)));
    QVERIFY2(std::abs(clock.OriginNs() - mean) < spreadNs / 8,
             qPrintable(QString("settled %1 us from the reports' mean").arg((clock.OriginNs() - mean) / 1000)));
}

void TstFrameClock::followsAMovedTimelineAtOnce()
{
    TFrameClock clock(3 * Ms);
    for (int i = 0; i < 50; ++i)
        clock.Observe(Truth + (i % 2 ? Ms : -Ms));
    QVERIFY(std::abs(clock.OriginNs() - Truth) < Ms / 2);
    clock.Observe(Truth + 20 * Ms); // the server restarted its timeline
    // Exact, not near: the one far report replaces the estimate, and the 50 before it no longer
    // weigh in.
    QCOMPARE(clock.OriginNs(), Truth + 20 * Ms);
    clock.Observe(Truth + 22 * Ms); // inside the noise: averaged, not followed
    // 2 ms is less than the 3 ms given to the constructor, so the estimate may go less than half
    // way.
    QVERIFY(clock.OriginNs() < Truth + 21 * Ms);
    clock.Reset();
    QVERIFY(!clock.Valid());
    clock.Observe(Truth);
    QCOMPARE(clock.OriginNs(), Truth);
}

QTEST_APPLESS_MAIN(TstFrameClock)
#include "tst_frame_clock.moc"
