#include "base/spsc_queue.h"

#include <QtTest>

#include <thread>

class TstSpscQueue : public QObject {
    Q_OBJECT

private slots:
    // A full ring refuses the newest item and keeps the oldest, across the
    // wrap-around; an empty one yields nothing.
    void fullAndEmpty()
    {
        TSpscQueue<int, 4> queue;
        int item = -1;
        QVERIFY(queue.Empty());
        QVERIFY(!queue.Pop(item));
        QCOMPARE(item, -1);
        int next = 0, expected = 0;
        for (int round = 0; round < 3; ++round) {
            while (queue.Push(next))
                ++next;
            QCOMPARE(next - expected, 4);
            QCOMPARE(*queue.Front(), expected);
            QCOMPARE(*queue.Next(), expected + 1);
            for (int i = 0; i < 3; ++i) {
                QVERIFY(queue.Pop(item));
                QCOMPARE(item, expected++);
            }
        }
        QVERIFY(queue.Pop(item));
        QCOMPARE(item, expected++);
        QVERIFY(queue.Empty());
        QVERIFY(!queue.Next());
    }

    // Next() sees only the second item once it is in.
    void nextNeedsTwo()
    {
        TSpscQueue<int, 4> queue;
        QVERIFY(queue.Push(7));
        QCOMPARE(*queue.Front(), 7);
        QVERIFY(!queue.Next());
    }

    // Across two threads every item arrives once, in order.
    void twoThreads()
    {
        constexpr int Count = 200000;
        TSpscQueue<int, 64> queue;
        std::thread producer([&] {
            for (int i = 0; i < Count;)
                if (queue.Push(i))
                    ++i;
                else
                    std::this_thread::yield();
        });
        int expected = 0, item = 0;
        while (expected < Count) {
            if (!queue.Pop(item)) {
                std::this_thread::yield();
                continue;
            }
            if (item != expected)
                break;
            ++expected;
        }
        producer.join();
        QCOMPARE(expected, Count);
        QVERIFY(queue.Empty());
    }
};

QTEST_APPLESS_MAIN(TstSpscQueue)
#include "tst_spsc_queue.moc"
