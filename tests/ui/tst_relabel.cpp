#include "ui/relabel.h"

#include <QDialog>
#include <QEvent>
#include <QTest>
#include <QWidget>

namespace {

// Counts the language changes it hears.
template <typename Base>
struct TCounting : Base {
    using Base::Base;
    int Changes = 0;

protected:
    void changeEvent(QEvent *event) override
    {
        Base::changeEvent(event);
        if (event->type() == QEvent::LanguageChange)
            ++Changes;
    }
};

} // namespace

class TstRelabel : public QObject {
    Q_OBJECT
private slots:
    // Every window once, shown or not, owned or its own: a window told twice
    // would relabel twice, one left out would keep the old language.
    void everyWindowHearsItOnce()
    {
        TCounting<QWidget> main;
        auto *inside = new TCounting<QWidget>(&main);
        auto *dialog = new TCounting<QDialog>(&main);
        auto *insideDialog = new TCounting<QWidget>(dialog);
        TCounting<QDialog> alone;
        main.show();
        dialog->show();

        RelabelWindows();

        for (const auto *window : {&main, inside, insideDialog})
            QCOMPARE(window->Changes, 1);
        QCOMPARE(dialog->Changes, 1);
        QCOMPARE(alone.Changes, 1);
    }

    // At once: the captions are new when it returns, not after the event loop.
    void oneWindowAndWhatItHolds()
    {
        TCounting<QWidget> main;
        auto *dialog = new TCounting<QDialog>(&main);
        TCounting<QWidget> other;

        RelabelWindow(&main);

        QCOMPARE(main.Changes, 1);
        QCOMPARE(dialog->Changes, 1);
        QCOMPARE(other.Changes, 0);
    }
};

QTEST_MAIN(TstRelabel)
#include "tst_relabel.moc"
