// High scores as the player meets them: games played on the real window end
// in the score files beside its settings file, and the dialog shows them.
#include "high_scores_dialog/high_scores_dialog.h"
#include "high_scores_dialog/history_chart.h"
#include "language_guard.h"
#include "modal.h"
#include "scores/game_history.h"
#include "scores/score_lock.h"
#include "scores/score_store.h"
#include "setting_dialog/setting_dialog.h"
#include "text/string_table.h"
#include "stderr_capture.h"
#include "ui/relabel.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLocale>
#include <QRadioButton>
#include <QTableWidget>

#include <ctime>
#include <sys/time.h>

namespace {

// Plays games on the real window and reads what they leave behind, as raw lines of the history
// file and through a second TScoreStore on the same folder. The dialog tests work the other way
// round: they put records or raw files in that folder first and then open the dialog by its menu
// command. The dialog is modal, so its checks are handed to OnModal before the command is
// triggered and run before trigger() returns. Dates and cells depend on the locale, which init()
// sets and cleanup() puts back.
struct TScores : TWindowFixture {
    TScores()
        : TWindowFixture(false)
    {
    }
    TSequencer &game() { return window->Game(); }
    void tick() { game().TimerTimer(); }
    void listen()
    {
        // The guard bounds the loop, so a playback that does not end shows up in the later checks
        // instead of hanging the test.
        for (int guard = 0; game().Phase() == TPhase::Listening && guard < 100000; ++guard)
            tick();
    }
    void press(int key) { QTest::mouseClick(parts.PnlKeys()->Key(key), Qt::LeftButton); }
    // One round played right: the score goes up by one.
    void playRound()
    {
        listen();
        // A copy, since the tick after the last note already starts the next round with a melody
        // of its own.
        const TMelody melody = game().Melody();
        for (int i = 1; i <= melody.NoteCount(); ++i) {
            press(melody.NoteAt(i));
            tick();
        }
    }
    void playWrongNote()
    {
        listen();
        // The next key up, or key 1 after the last one: with 4 keys, note 2 gives 3 and note 4
        // gives 1. It differs from the note while there are two keys or more.
        press(game().Melody().NoteAt(1) % Settings.KeyCount + 1);
        tick();
    }
    QAction *command(const char *name) const { return parts.Find<QAction>(name); }
    // Opens the dialog by its command and runs `check` in it; the dialog is
    // closed after.
    void inHighScores(const std::function<void(QWidget *)> &check)
    {
        // A check that fails inside the dialog fails the test by itself, but a dialog that does
        // not open would run no check at all; this flag catches that.
        bool seen = false;
        OnModal([&](QWidget *modal) {
            seen = true;
            check(modal);
        });
        command("MnuGameHighScores")->trigger();
        QVERIFY(seen);
    }
    QString file(const char *name) const { return settingsDir.filePath(QString::fromLatin1(name)); }
    // A file that ends in a line feed gives an empty last piece, so a header and one game make
    // three pieces. A file that cannot be opened gives an empty list.
    QByteArrayList historyLines() const
    {
        QFile f(file(TScoreStore::HistoryName));
        return f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QByteArrayList();
    }
};

// A cell without an item reads as an empty string, so an unfilled place in the table can be
// compared like any other.
QString Cell(QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

// Puts raw bytes in place, replacing what was there, for content that does not come from the
// program's own writer. A failed check leaves this function but not the test that called it, which
// runs on and is reported as failed.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The rows of one column of the picture where the colour is near `colour`.
QList<int> RowsNear(const QImage &image, int x, const QColor &colour)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(x, y);
        if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue()) < 90)
            rows << y;
    }
    return rows;
}

} // namespace

class TstWindowHighScores : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Settings = DefaultSettings;
        // Dates as a British desktop writes them, whatever this machine's locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    // Runs after a failed test as well. The handlers set in the tests can hold references to their
    // local variables, so they must not stay installed.
    void cleanup()
    {
        SetClearQuestionHandler({});
        QLocale::setDefault(QLocale::system());
    }

    void everyEndOfAGameIsRecordedOnce_data();
    void everyEndOfAGameIsRecordedOnce();
    void dialogShowsEachNumberOfKeys();
    void datesAsTheDesktopWritesThem_data();
    void datesAsTheDesktopWritesThem();
    void opensOnTheCurrentNumberOfKeys();
    void clearOnlyWithGamesKept_data();
    void clearOnlyWithGamesKept();
    void switchRelabelsTheOpenDialog();
    void leftTemporariesGoAtStart();
    void scoresBeyondReach_data();
    void scoresBeyondReach();
    void clearAsksFirst();
};

void TstWindowHighScores::everyEndOfAGameIsRecordedOnce_data()
{
    // The rounds played right before the ending begins; the row that starts again plays one more.
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("rounds");
    QTest::addColumn<int>("restarts");
    QTest::newRow("game over") << "wrong note" << 2 << 0;
    QTest::newRow("game over at 0") << "wrong note" << 0 << 0;
    // Kept in the history with its restart, and left out of the table.
    QTest::newRow("Start again goes on with the same game") << "start, then wrong note" << 1 << 1;
    QTest::newRow("the settings command") << "settings" << 1 << 0;
    QTest::newRow("Exit with its tune") << "exit" << 2 << 0;
    QTest::newRow("the close box") << "close" << 1 << 0;
}

void TstWindowHighScores::everyEndOfAGameIsRecordedOnce()
{
    QFETCH(QString, end);
    QFETCH(int, rounds);
    QFETCH(int, restarts);
    TScores s;
    // These four values come back in the history line as ",4,20,no,no,", which is how the test
    // knows that the game was recorded with its own settings.
    Settings.KeyCount = 4;
    Settings.Speed = 20;
    Settings.FixedStart = false;
    Settings.BlackKeys = false;
    s.command("MnuGameStart")->trigger();
    for (int i = 0; i < rounds; ++i)
        s.playRound();

    if (end == "wrong note") {
        s.playWrongNote();
    } else if (end == "start, then wrong note") {
        // Start keeps the point already made, and one more round makes two, so this row expects a
        // line ending in ",4,20,no,no,2,1": score 2, one restart.
        s.command("MnuGameStart")->trigger();
        s.playRound();
        ++rounds;
        s.playWrongNote();
    } else if (end == "settings") {
        // The dialog's new settings must not be taken for the game's.
        OnModal([](QWidget *dialog) {
            QVERIFY(qobject_cast<TSettingDialog *>(dialog));
            // Picks nine keys by the text of the radio button, then accepts. The game was played
            // with four, so a line with 9 in it would mean that it was recorded after the settings
            // had changed.
            for (QRadioButton *item : dialog->findChildren<QRadioButton *>())
                if (item->text() == " &9")
                    item->click();
            qobject_cast<QDialog *>(dialog)->accept();
        });
        s.command("MnuOptSetting")->trigger();
        QCOMPARE(Settings.KeyCount, 9);
    } else if (end == "exit") {
        // With tunes on, Exit plays the closing tune first, and the window goes when the tune is
        // over; listen() ticks through it.
        Settings.PlayTunes = true;
        s.command("MnuGameExit")->trigger();
        s.listen(); // the closing tune, then the close
        QVERIFY(!s.window->isVisible());
    } else if (end == "close") {
        QVERIFY(s.window->close());
    }
    // However many resets follow, the game is in the history once.
    s.game().ResetGame();
    s.window->close();

    const QByteArrayList lines = s.historyLines();
    QCOMPARE(lines.size(), 3); // header, the game, the empty piece after the last LF
    QCOMPARE(lines[0], QByteArray(GameRecordHeader));
    QVERIFY2(lines[1].endsWith(",4,20,no,no," + QByteArray::number(rounds) + "," + QByteArray::number(restarts)),
             lines[1].constData());
    // The first 19 characters are the date and time, as in "2025-02-18 21:20:00". Ten minutes of
    // tolerance allow for a slow run and still catch a time that is an hour off.
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(lines[1].left(19)), "yyyy-MM-dd HH:mm:ss");
    QVERIFY(qAbs(when.secsTo(QDateTime::currentDateTime())) < 600);
    // A game that scored nothing, or began again during the game, takes no
    // place in the table.
    TScoreStore store;
    store.SetFolder(QFile::encodeName(s.settingsDir.path()));
    // A store of its own reads the folder again, so this looks at what was written and not at what
    // the window remembers.
    QCOMPARE(store.Table().Best(4).size(), std::size_t(rounds > 0 && restarts == 0 ? 1 : 0));
}

void TstWindowHighScores::dialogShowsEachNumberOfKeys()
{
    TScores s;
    TScoreStore store;
    store.SetFolder(QFile::encodeName(s.settingsDir.path()));
    // 1740000000 is 19 February 2025, 21:20 UTC. A day apart, the games have dates that tell them
    // apart in the table.
    const std::int64_t day = 86400, start = 1'740'000'000;
    // In order of time the scores with 5 keys are 3, 7 and 2, so the table has to sort them to 7,
    // 3, 2, while the chart keeps the order and its best so far runs 3, 7, 7. The game with 8 keys
    // must not show up among them.
    store.RecordGame({start, 5, 12, true, true, 3});
    store.RecordGame({start + day, 5, 24, false, true, 7});
    store.RecordGame({start + 2 * day, 5, 12, true, false, 2});
    store.RecordGame({start + 3 * day, 8, 12, true, true, 4});
    Settings.KeyCount = 5;

    bool seen = false;
    OnModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<THighScoresDialog *>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), GetText(TText::HighScoresCaption));
        auto *table = dialog->findChild<QTableWidget *>("GrdScores");
        auto *chart = dialog->findChild<THistoryChart *>("ChtHistory");
        auto *keys = dialog->findChild<QComboBox *>("CmbKeyCount");
        QVERIFY(table && chart && keys);
        // The current number of keys first, best first.
        QCOMPARE(keys->currentText(), "5");
        // The table has five rows however few games there are; the fourth is checked to be empty
        // below.
        QCOMPARE(table->rowCount(), 5);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), "Score");
        const QStringList first{"7", "24", "no", "yes", "20/02/2025 21:20"};
        for (int column = 0; column < first.size(); ++column)
            QCOMPARE(Cell(table, 0, column), first[column]);
        QCOMPARE(Cell(table, 1, 0), "3");
        QCOMPARE(Cell(table, 2, 0), "2");
        QCOMPARE(Cell(table, 3, 0), QString());
        // A screen reader names the table and reads its cells by their columns.
        QCOMPARE(table->accessibleName(), "Five best games with 5 keys");
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(table);
        QVERIFY(grid && grid->tableInterface());
        QCOMPARE(grid->tableInterface()->cellAt(0, 0)->text(QAccessible::Name), "7");
        QCOMPARE(grid->tableInterface()->columnDescription(4), "Date");
        // The chart: the three games in order, with the best so far.
        QCOMPARE(chart->Games().size(), std::size_t(3));
        QCOMPARE(chart->RunningBest(), (std::vector<int>{3, 7, 7}));
        QCOMPARE(chart->accessibleDescription(), "3 games, best score 7, last score 2");
        // Grabbing the chart makes it paint, here with three games and further down with none,
        // where there is no range of dates or scores to draw from.
        QVERIFY(!chart->grab().isNull());

        // Choosing another number of keys refills the table and the chart at once, with no need to
        // open the dialog again.
        keys->setCurrentIndex(keys->findText("8"));
        QCOMPARE(Cell(table, 0, 0), "4");
        QCOMPARE(Cell(table, 1, 0), QString());
        QCOMPARE(table->accessibleName(), "Five best games with 8 keys");
        QCOMPARE(chart->Games().size(), std::size_t(1));
        keys->setCurrentIndex(keys->findText("10"));
        QCOMPARE(Cell(table, 0, 0), QString());
        QCOMPARE(chart->accessibleDescription(), "No games with 10 keys yet");
        QVERIFY(!chart->grab().isNull());
        seen = true;
        dialog->accept();
    });
    QAction *command = s.command("MnuGameHighScores");
    QCOMPARE(command->text(), GetText(TText::MnuGameHighScores));
    QCOMPARE(command->shortcut(), QKeySequence(Qt::Key_F4));
    command->trigger();
    QVERIFY(seen);

    // In Dutch the next time it opens.
    s.parts.Find<QAction>("MnuOptLangNL")->trigger();
    // The checks for the second opening are handed over anew. The best game is the same one, so
    // its third cell, "no" before, now has to read "nee".
    OnModal([&](QWidget *modal) {
        QCOMPARE(modal->windowTitle(), "Topscores");
        auto *table = modal->findChild<QTableWidget *>("GrdScores");
        QCOMPARE(table->horizontalHeaderItem(1)->text(), "Snelheid");
        QCOMPARE(Cell(table, 0, 2), "nee");
        QCOMPARE(table->accessibleName(), "Vijf beste spellen met 5 toetsen");
        qobject_cast<QDialog *>(modal)->accept();
    });
    command->trigger();
}

void TstWindowHighScores::datesAsTheDesktopWritesThem_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<TLanguage>("language");
    QTest::addColumn<QStringList>("dates"); // the three games' days
    QTest::addColumn<QString>("time");      // of the best two
    QTest::newRow("a Dutch desktop") << QLocale(QLocale::Dutch, QLocale::Netherlands) << TLanguage::English
                                     << QStringList{"19-02-2025", "20-02-2025", "21-02-2025"} << "21:20";
    // The desktop's, not the game's language: the two may differ.
    QTest::newRow("a British desktop, the game in Dutch")
        << QLocale(QLocale::English, QLocale::UnitedKingdom) << TLanguage::Dutch
        << QStringList{"19/02/2025", "20/02/2025", "21/02/2025"} << "21:20";
    QTest::newRow("a German desktop") << QLocale(QLocale::German, QLocale::Germany) << TLanguage::English
                                      << QStringList{"19.02.25", "20.02.25", "21.02.25"} << "21:20";
    QTest::newRow("an American desktop") << QLocale(QLocale::English, QLocale::UnitedStates) << TLanguage::Dutch
                                         << QStringList{"2/19/25", "2/20/25", "2/21/25"} << "9:20 PM";
    QTest::newRow("no locale set") << QLocale::c() << TLanguage::English
                                   << QStringList{"19 Feb 2025", "20 Feb 2025", "21 Feb 2025"} << "21:20:00";
}

// The table and the chart write a game's date the one way the desktop does.
void TstWindowHighScores::datesAsTheDesktopWritesThem()
{
    QFETCH(QLocale, locale);
    QFETCH(TLanguage, language);
    QFETCH(QStringList, dates);
    QFETCH(QString, time);
    // Set before the window and the dialog are made, in place of the British locale from init().
    QLocale::setDefault(locale);
    TScores s;
    TScoreStore store;
    store.SetFolder(QFile::encodeName(s.settingsDir.path()));
    const std::int64_t day = 86400, start = 1'740'000'000;
    // The scores 3, 7 and 2 put the second game first in the table and the first game second,
    // which is why the rows are compared with dates[1] and dates[0]. The third game is an hour
    // later in the day, but its time is not compared.
    store.RecordGame({start, 5, 12, true, true, 3});
    store.RecordGame({start + day, 5, 12, true, true, 7});
    store.RecordGame({start + 2 * day + 3600, 5, 12, true, true, 2});
    // The language is chosen in the English rows too, so a row does not depend on the language the
    // program starts in.
    s.parts.Find<QAction>(language == TLanguage::Dutch ? "MnuOptLangNL" : "MnuOptLangUS")->trigger();
    Settings.KeyCount = 5;

    s.inHighScores([&](QWidget *modal) {
        auto *table = modal->findChild<QTableWidget *>("GrdScores");
        auto *chart = modal->findChild<THistoryChart *>("ChtHistory");
        QVERIFY(table && chart);
        // The blank before "PM" is a narrow one in newer locale data.
        QCOMPARE(Cell(table, 0, 4).simplified(), dates[1] + ' ' + time);
        QCOMPARE(Cell(table, 1, 4).simplified(), dates[0] + ' ' + time);
        // Gives the chart its preferred size before the layout is asked for, so that the labels do
        // not depend on how large the dialog happened to be.
        chart->resize(chart->sizeHint());
        QStringList axis;
        for (const THistoryChart::TLabel &label : chart->Layout().DateLabels)
            axis << label.Text;
        // The axis names the first and the last day; the game in between has no label of its own.
        QCOMPARE(axis, (QStringList{dates[0], dates[2]}));
    });
}

// What the main window passes: the number of keys the game has now, through
// the settings dialog too, not the one shown last time.
void TstWindowHighScores::opensOnTheCurrentNumberOfKeys()
{
    TScores s;
    Settings.KeyCount = 7;
    // Checks the number shown at opening, then picks another one before the dialog closes. A
    // dialog that remembered the last choice would open on `pick` the next time.
    auto opens = [&](const QString &keys, const QString &pick) {
        s.inHighScores([&](QWidget *modal) {
            auto *box = modal->findChild<QComboBox *>("CmbKeyCount");
            QVERIFY(box);
            QCOMPARE(box->currentText(), keys);
            QCOMPARE(modal->findChild<QTableWidget *>("GrdScores")->accessibleName(),
                     QStringLiteral("Five best games with %1 keys").arg(keys));
            box->setCurrentIndex(box->findText(pick));
        });
    };
    // The first call leaves the dialog on 8 and the second has to find 7 again.
    opens("7", "8");
    opens("7", "10");
    OnModal([](QWidget *dialog) {
        for (QRadioButton *item : dialog->findChildren<QRadioButton *>())
            if (item->text() == " &4")
                item->click();
        qobject_cast<QDialog *>(dialog)->accept();
    });
    s.command("MnuOptSetting")->trigger();
    // Four is what the settings dialog has just set, so the window has to pass on the number as it
    // is now, not as it was when the window was made.
    opens("4", "3");
}

void TstWindowHighScores::clearOnlyWithGamesKept_data()
{
    // The dialog opens on 5 keys, so its table and chart are empty in each row. The button has to
    // go by what is kept in the files, not by what is on view.
    QTest::addColumn<QList<int>>("scores"); // of games with 8 keys; the dialog shows 5
    QTest::newRow("no files yet") << QList<int>{};
    QTest::newRow("a game of 0: in the history, not the table") << QList<int>{0};
    QTest::newRow("games of another number of keys") << QList<int>{6, 2};
}

// Clear has work while any game is kept, of whatever number of keys, and none after it.
void TstWindowHighScores::clearOnlyWithGamesKept()
{
    QFETCH(QList<int>, scores);
    TScores s;
    TScoreStore store;
    store.SetFolder(QFile::encodeName(s.settingsDir.path()));
    for (int score : scores)
        store.RecordGame({1'740'000'000, 8, 12, true, true, score});
    Settings.KeyCount = 5;
    // Answers yes at once, so that no question box waits for an answer.
    SetClearQuestionHandler([](QWidget *, const QString &) { return true; });

    // Opens the dialog twice: first with the games of the row, then after they were cleared, when
    // the button has to be disabled from the start. Without any games both openings expect it
    // disabled.
    for (const bool kept : {!scores.isEmpty(), false}) {
        s.inHighScores([&](QWidget *modal) {
            auto *clear = modal->findChild<QPushButton *>("BtnClear");
            QVERIFY(clear);
            QCOMPARE(clear->isEnabled(), kept);
            if (kept) {
                QTest::mouseClick(clear, Qt::LeftButton);
                // The button is disabled while it has the focus from the click. The focus has to
                // move to a widget that is enabled, or the keyboard would have nothing to work on.
                QVERIFY(!clear->isEnabled());
                QVERIFY(modal->focusWidget() && modal->focusWidget()->isEnabled());
            }
        });
    }
    QVERIFY(store.History().empty());
}

// Everything that speaks: captions, columns, the yes and no of the cells, what a
// screen reader hears; the number of keys shown stays.
void TstWindowHighScores::switchRelabelsTheOpenDialog()
{
    TScores s;
    TScoreStore store;
    store.SetFolder(QFile::encodeName(s.settingsDir.path()));
    store.RecordGame({1'740'000'000, 8, 12, true, false, 4});

    bool seen = false;
    OnModal([&](QWidget *modal) {
        auto *table = modal->findChild<QTableWidget *>("GrdScores");
        auto *chart = modal->findChild<THistoryChart *>("ChtHistory");
        auto *keys = modal->findChild<QComboBox *>("CmbKeyCount");
        QVERIFY(table && chart && keys);
        keys->setCurrentIndex(keys->findText("8"));
        // The language is set first and the windows are relabelled after it, while the dialog
        // stays open. The checks that follow read the same widgets as before, not new ones.
        SetCurrentLanguage(TLanguage::Dutch);
        RelabelWindows();
        QCOMPARE(modal->windowTitle(), "Topscores");
        QCOMPARE(modal->findChild<QPushButton *>("BtnClose")->text(), "Sluiten");
        QCOMPARE(table->horizontalHeaderItem(2)->text(), "Vast begin");
        QCOMPARE(keys->currentText(), "8");
        QCOMPARE(Cell(table, 0, 0), "4");
        QCOMPARE(Cell(table, 0, 2), "ja");
        QCOMPARE(Cell(table, 0, 3), "nee");
        QCOMPARE(table->accessibleName(), "Vijf beste spellen met 8 toetsen");
        QCOMPARE(chart->accessibleDescription(), "1 spellen, beste score 4, laatste score 4");
        seen = true;
        static_cast<QDialog *>(modal)->accept();
    });
    s.command("MnuGameHighScores")->trigger();
    QVERIFY(seen);
}

void TstWindowHighScores::leftTemporariesGoAtStart()
{
    // A folder a portable program keeps its settings and scores in, after
    // writes that were cut short, an hour ago and just now.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // These three are made an hour old below and have to go. The names differ in their middle
    // part, which shows that it may be of different lengths: "1z141z3", "k2j4" and "0".
    const QStringList stale{"cantorel.ini.1z141z3.tmp", "cantorel-history.csv.k2j4.tmp",
                            "cantorel-high-scores.csv.0.tmp"};
    // A settings write of another copy at work; and files that are not ours.
    const QStringList kept{"cantorel.ini.abc12.tmp", "cantorel-history.csv.K2J4.tmp", "cantorel-history.csv.tmp",
                           "cantorel-history.csv.12345678.tmp", "notes.csv.k2j4.tmp", "cantorel.ini.k2j4.tmp.old"};
    for (const QString &name : stale + kept) {
        WriteFile(dir.filePath(name), "x\n");
        // The name ending in ".old" is aged as well, though it has to stay: age alone does not
        // make a file a leftover. The rest of the kept files are new.
        const bool old = stale.contains(name) || name.endsWith(".old");
        // The time of last access and the time of last change, both set an hour back.
        const timeval hourAgo[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
        QVERIFY(!old || ::utimes(QFile::encodeName(dir.filePath(name)).constData(), hourAgo) == 0);
    }

    // Begins before the window is made, so that a message written while it starts is caught too.
    TStderrCapture err;
    {
        // Declared before the window, which holds a pointer to it, and so destroyed after it.
        TRecordingToneSink tones;
        TMainWindow window(QFile::encodeName(dir.filePath("cantorel.ini")), &tones);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.Game().ResetGame();
        QCOMPARE(err.Release(), "cantorel: " + dir.path() + ": removed 3 temporary files left by an interrupted write\n");
        QStringList left = QDir(dir.path()).entryList(QDir::Files);
        // Taken out of the comparison, so the test does not depend on whether the window has
        // written its settings file by now.
        left.removeAll("cantorel.ini");
        // Both lists are sorted the same way, since the order of the folder listing need not be
        // that of the names above.
        left.sort();
        QStringList expected = kept;
        expected << TScoreLock::FileName; // taken to be sure no copy is at work; it stays
        expected.sort();
        QCOMPARE(left, expected);
    }
}

void TstWindowHighScores::scoresBeyondReach_data()
{
    QTest::addColumn<QByteArray>("score");
    // 10000 is the highest score a line may have. The rows go on from just above it to the largest
    // int, then to one more than an int holds and to twenty digits.
    QTest::newRow("one past the highest") << QByteArray("10001");
    QTest::newRow("one and a half billion") << QByteArray("1500000000");
    QTest::newRow("the largest int") << QByteArray("2147483647");
    QTest::newRow("past int") << QByteArray("2147483648");
    QTest::newRow("twenty digits") << QByteArray("99999999999999999999");
}

void TstWindowHighScores::scoresBeyondReach()
{
    QFETCH(QByteArray, score);
    TScores s;
    const QByteArray header = QByteArray(GameRecordHeader) + '\n';
    const QByteArray good = "2025-02-18 21:20:00,5,12,yes,no,3\n";
    const QByteArray beyond = "2025-02-19 21:20:00,5,12,yes,no," + score + '\n';
    // Written as raw bytes, with the score as text, since the last two rows do not fit the int of
    // a record. The bad line comes last in the history and first in the table, so the good one has
    // to be found on either side of it.
    WriteFile(s.file(TScoreStore::HistoryName), header + good + beyond);
    WriteFile(s.file(TScoreStore::TableName), header + beyond + good);
    Settings.KeyCount = 5;

    bool seen = false;
    OnModal([&](QWidget *modal) {
        auto *table = modal->findChild<QTableWidget *>("GrdScores");
        auto *chart = modal->findChild<THistoryChart *>("ChtHistory");
        QVERIFY(table && chart);
        // The line is not understood: neither the table nor the chart has it.
        QCOMPARE(Cell(table, 0, 0), "3");
        QCOMPARE(Cell(table, 1, 0), QString());
        QCOMPARE(chart->Games().size(), std::size_t(1));
        QVERIFY(!chart->grab().isNull());

        // Whatever the chart is given, it draws a scale that reaches the
        // best score: the best-so-far line crosses the chart high up.
        bool fits = false;
        // toInt fails for the last two rows, which leaves out the drawing check: there is no
        // record that could carry such a score.
        const int value = score.toInt(&fits);
        if (fits) {
            const std::int64_t day = 86400, start = 1'740'000'000;
            // The first game has the large score and the two after it have 0, so the best so far
            // is a level line from the first game to the last, and a column at three quarters of
            // the width has to cross it.
            chart->SetGames({{start, 5, 12, true, false, value},
                             {start + day, 5, 12, true, false, 0},
                             {start + 2 * day, 5, 12, true, false, 0}},
                            5);
            QCOMPARE(chart->RunningBest(), (std::vector<int>{value, value, value}));
            const QImage image = chart->grab().toImage();
            QVERIFY(!image.isNull());
            const QList<int> rows = RowsNear(image, image.width() * 3 / 4, chart->palette().highlight().color());
            QVERIFY2(!rows.isEmpty(), "the best-so-far line is drawn");
            // Rows count from the top, so the lowest match above the middle means that the line is
            // high up. A scale that overflowed or stopped short of the score would put it
            // elsewhere or leave it out.
            QVERIFY2(rows.back() < image.height() / 2, qPrintable(QString::number(rows.back())));
        }
        seen = true;
        qobject_cast<QDialog *>(modal)->accept();
    });
    s.command("MnuGameHighScores")->trigger();
    QVERIFY(seen);

    // Kept as it is when the table is rewritten.
    TScoreStore store;
    store.SetFolder(QFile::encodeName(s.settingsDir.path()));
    // A new game with score 4 makes the store write the table again. It goes in above the 3, and
    // the line that was not understood moves from the first place to the end, byte for byte as it
    // was.
    store.RecordGame({1'740'100'000, 5, 12, true, false, 4});
    QFile table(s.file(TScoreStore::TableName));
    QVERIFY(table.open(QIODevice::ReadOnly));
    QCOMPARE(table.readAll(), header + FormatRecordLine({1'740'100'000, 5, 12, true, false, 4}) + '\n' + good + beyond);
}

void TstWindowHighScores::clearAsksFirst()
{
    TScores s;
    TScoreStore store;
    store.SetFolder(QFile::encodeName(s.settingsDir.path()));
    store.RecordGame({1'740'000'000, 8, 12, true, true, 6});

    // The no comes first, on the same stored game: it has to leave the 6 in place, or the second
    // pass would not find it in the table.
    for (bool yes : {false, true}) {
        QString asked;
        SetClearQuestionHandler([&](QWidget *, const QString &question) {
            asked = question;
            return yes;
        });
        OnModal([&](QWidget *modal) {
            auto *table = modal->findChild<QTableWidget *>("GrdScores");
            QCOMPARE(Cell(table, 0, 0), "6");
            QTest::mouseClick(modal->findChild<QPushButton *>("BtnClear"), Qt::LeftButton);
            // Stays empty when the question is not asked, so this also shows that the click led to
            // the handler.
            QCOMPARE(asked, GetText(TText::ClearQuestion));
            QCOMPARE(Cell(table, 0, 0), yes ? QString() : QString("6"));
            qobject_cast<QDialog *>(modal)->accept();
        });
        s.command("MnuGameHighScores")->trigger();
        // Both files are checked through the store, since a clear that emptied one of them could
        // still look complete in the dialog.
        QCOMPARE(store.Table().IsEmpty(), yes);
        QCOMPARE(store.History().empty(), yes);
    }
    // After the clear the history file still exists and holds its header line; the empty string is
    // the piece after the last line feed.
    QCOMPARE(s.historyLines(), (QByteArrayList{GameRecordHeader, ""}));
}

QTEST_MAIN(TstWindowHighScores)
#include "tst_window_high_scores.moc"
