#include "ui/wait_cursor.h"

#include <QApplication>
#include <QCursor>
#include <QTest>
#include <QWidget>

namespace {
bool WaitShown()
{
    return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}
} // namespace

class TstWaitCursor : public QObject {
    Q_OBJECT
private slots:
    // The settings are read before the window is on the screen: no cursor is
    // loaded for that, and each EndWait still undoes only its own BeginWait,
    // also when a window came on the screen in between.
    void onlyOverAWindowOnTheScreen()
    {
        BeginWait();
        QVERIFY(!QApplication::overrideCursor());
        QWidget window;
        window.resize(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        {
            TWaitCursor inner;
            QVERIFY(WaitShown());
        }
        QVERIFY(!QApplication::overrideCursor());
        EndWait();
        QVERIFY(!QApplication::overrideCursor());

        BeginWait();
        BeginWait(Qt::BusyCursor);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        EndWait();
        QVERIFY(WaitShown());
        EndWait();
        QVERIFY(!QApplication::overrideCursor());
        EndWait(); // one too many changes nothing
        QVERIFY(!QApplication::overrideCursor());
    }
};

QTEST_MAIN(TstWaitCursor)
#include "tst_wait_cursor.moc"
