/*
 * Checks the wait that the schedule returns when a tick or a key press arms it again. A small
 * delay of a tick is taken off the next wait so that due times do not drift, while a key press or
 * a long stall gets the full length.
 */
#include "app/tick_schedule.h"

#include <QTest>

using namespace std::chrono_literals;

class TstTickSchedule : public QObject {
    Q_OBJECT
private slots:
    void waits_data();
    void waits();
};

void TstTickSchedule::waits_data()
{
    QTest::addColumn<bool>("fromATick");
    QTest::addColumn<int>("lateUs"); // how late the tick came
    QTest::addColumn<int>("expected");
    QTest::newRow("a key press waits in full") << false << 3000 << 420;
    QTest::newRow("a punctual tick") << true << 0 << 420;
    QTest::newRow("a tick 0.6 ms late") << true << 600 << 419;
    QTest::newRow("a tick 7 ms late") << true << 7000 << 413;
    QTest::newRow("a stall is not caught up") << true << 250000 << 420;
}

void TstTickSchedule::waits()
{
    QFETCH(bool, fromATick);
    QFETCH(int, lateUs);
    QFETCH(int, expected);
    TTickSchedule schedule;
    const auto start = TTickSchedule::Clock::time_point{} + 1h;
    schedule.Arm(start, 280);
    const auto now = start + 280ms + std::chrono::microseconds(lateUs);
    if (fromATick)
        schedule.BeginTick();
    QCOMPARE(schedule.Arm(now, 420), expected);
    schedule.EndTick();
    // The next wait counts on from the first one's due time, not from its late start.
    if (fromATick && lateUs < 20000) {
        schedule.BeginTick();
        // The second wait was due at 280 + 420 = 700 ms. At 700.3 ms there are 139.7 ms left until
        // 840 ms, which rounds to 140.
        QCOMPARE(schedule.Arm(start + 700ms + 300us, 140), 140);
    }
}

QTEST_APPLESS_MAIN(TstTickSchedule)
#include "tst_tick_schedule.moc"
