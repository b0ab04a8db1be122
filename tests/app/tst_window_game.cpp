// The game as the player meets it: the real window, its key buttons and its
// timer, stepped tick by tick instead of waiting on the clock.
#include "app/piano_key.h"
#include "app/status_bar.h"
#include "game/note_frequency.h"
#include "text/string_table.h"
#include "window_fixture.h"

#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <map>

namespace {
using Event = TRecordingToneSink::TEvent;

// Clicks Start, the keys and the menu commands of a real window and compares what the player sees
// and hears with the state of the sequencer. A test alternates presses with tick(), which calls
// the sequencer's timer handler directly, and armed() tells how long the step now running would
// last. listen() has to come before an answer, because presses during a playback are lost. The
// sequencer and the tests share the global Settings, so init() puts the defaults back before each
// test and each data row.
struct TGame : TWindowFixture {
    using TWindowFixture::TWindowFixture;

    TSequencer &game() { return window->Game(); }
    void tick() { window->Game().TimerTimer(); }
    // 0 stands for a stopped timer, so a test can tell "nothing more will happen" from any running
    // step.
    int armed() const { return parts.Timer()->isActive() ? parts.Timer()->interval() : 0; }
    void press(int key) { QTest::mouseClick(parts.PnlKeys()->Key(key), Qt::LeftButton); }
    QString status(TStatusPanel panel) const { return parts.StatusBar()->PanelText(panel); }
    // The frequencies in the order they were sent to the sink; a 0 among them is the tone being
    // silenced.
    std::vector<std::uint16_t> heard() const
    {
        std::vector<std::uint16_t> hz;
        for (const Event &e : tones.Events)
            hz.push_back(e.Hz);
        return hz;
    }
    // Ticks through a playback until the player's turn (or idle, for a tune).
    void listen()
    {
        // The guard bounds the loop, so a playback that does not end fails the checks after it
        // instead of hanging the test.
        for (int guard = 0; game().Phase() == TPhase::Listening && guard < 100000; ++guard)
            tick();
    }
    // Plays the melody back note by note, each judged when its note ends.
    void playBack()
    {
        // A copy, because the tick that ends the last right note starts the next round, which
        // extends or replaces the game's melody. Needs the player's turn; afterwards the game is
        // listening again.
        const TMelody melody = game().Melody();
        for (int i = 1; i <= melody.NoteCount(); ++i) {
            press(melody.NoteAt(i));
            tick();
        }
    }
    // The remainder keeps the result within the keys in use and different from the note, given at
    // least two keys: with 5 keys, note 3 gives 4 and note 5 wraps round to 1.
    int wrongKeyFor(int i) { return game().Melody().NoteAt(i) % Settings.KeyCount + 1; }
    // Plays `rounds` rounds right, then a wrong first note; returns the key
    // pressed, and leaves the game's last melody in `lost`.
    TMelody lost;
    // The melody is saved before the wrong press, since the tick after it ends the game. That same
    // tick runs the message handler, so a test with a handler of its own has to set it before this
    // call. After 2 right rounds the lost melody has 3 notes.
    int loseAfter(int rounds)
    {
        parts.BtnStart()->click();
        for (int r = 0; r < rounds; ++r) {
            listen();
            playBack();
        }
        listen();
        const int wrong = wrongKeyFor(1);
        lost = game().Melody();
        press(wrong);
        tick();
        return wrong;
    }
    QAction *hearAgain() const { return parts.MnuGameHearAgain(); }
    // Each marked key, by number, with its mark and what a screen reader reads of it.
    QStringList marks() const
    {
        // Goes through all ten keys whatever Settings.KeyCount is. A key with a description but no
        // mark is listed as "none", so a text left behind when a mark goes makes a comparison with
        // the empty list fail.
        QStringList marked;
        for (int i = 1; i <= 10; ++i) {
            const TPianoKey *key = parts.PnlKeys()->Key(i);
            if (key->Mark() != TKeyMark::None || !key->accessibleDescription().isEmpty())
                marked << QStringLiteral("%1 %2 %3")
                              .arg(i)
                              .arg(key->Mark() == TKeyMark::Due ? "due" : key->Mark() == TKeyMark::Wrong ? "wrong"
                                                                                                         : "none")
                              .arg(key->accessibleDescription());
        }
        return marked;
    }
};
} // namespace

class TstWindowGame : public QObject {
    Q_OBJECT
private slots:
    void init() { Settings = DefaultSettings; }

    void firstRoundAtDefaultSpeed();
    void unitFollowsSpeed_data();
    void unitFollowsSpeed();
    void keysDuringPlaybackAreLost();
    void keyDuringPlayersNoteIsQueuedAndJudgedAfterIt();
    void twoQuickPressesAreJudgedAgainstConsecutiveNotes();
    void completingTheMelodyDiscardsTheQueue();
    void wrongNoteEndsTheGameWhenItsNoteEnds();
    void bestScoreKeepsTheHighest();
    void startDuringATunePlaysAtTuneTempo();
    void startWhileANoteSoundsDoesNotCutIt();
    void startDuringAGameKeepsTheScore();
    void growth_data();
    void growth();
    void tunesSoundHiddenKeys();
    void openingTuneAtFirstShow();
    void freePlayQueuesPresses();
    void keysAreUniform();
    void resetLeavesAPendingTickHarmless();
    void attendedWhileInView_data();
    void attendedWhileInView();
    void dueKeyMarkedWhileTheBoxIsOpen_data();
    void dueKeyMarkedWhileTheBoxIsOpen();
    void hearAgainPlaysTheMelodyThenTheWrongKey();
    void hearAgainUntilTheNextGame_data();
    void hearAgainUntilTheNextGame();
};

// Walks through one whole round, checking each interval before the tick that ends it: 280 ms of
// lead-in, 420 ms of note, then no timer at all. The keyboard focus serves as the light: it sits
// on the sounding key and goes back to Start when the note ends.
void TstWindowGame::firstRoundAtDefaultSpeed()
{
    TGame g;
    g.parts.BtnStart()->click();
    QCOMPARE(g.game().Phase(), TPhase::Listening);
    QCOMPARE(g.Prompt(), QStringLiteral("Listen carefully ..."));
    QCOMPARE(g.status(TStatusPanel::Notes), QStringLiteral("1"));
    QCOMPARE(g.armed(), 280); // lead-in: 2 units of 140 ms
    QVERIFY(g.tones.Events.empty());

    g.tick();
    const int key = g.game().Melody().NoteAt(1);
    // The lead-in's tick silences whatever sounded, then the note starts.
    QCOMPARE(g.heard(), (std::vector<std::uint16_t>{0, NoteFrequency[key]}));
    QCOMPARE(g.armed(), 420); // a game note: 3 units
    QCOMPARE(QApplication::focusWidget(), g.parts.PnlKeys()->Key(key));

    g.tick();
    QCOMPARE(g.heard(), (std::vector<std::uint16_t>{0, NoteFrequency[key], 0}));
    QCOMPARE(QApplication::focusWidget(), g.parts.BtnStart());
    QCOMPARE(g.game().Phase(), TPhase::PlayerTurn);
    QCOMPARE(g.Prompt(), QStringLiteral("Your turn ..."));
    QCOMPARE(g.armed(), 0); // the player's turn has no time limit
}

// The three rows lie on one line, 260 - 10 * speed: 250 ms at 1, 140 ms at 12 and 20 ms at 24.
void TstWindowGame::unitFollowsSpeed_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("unit");
    QTest::newRow("slowest") << 1 << 250;
    QTest::newRow("default") << 12 << 140;
    QTest::newRow("fastest") << 24 << 20;
}

void TstWindowGame::unitFollowsSpeed()
{
    QFETCH(int, speed);
    QFETCH(int, unit);
    TGame g;
    Settings.Speed = speed;
    // The window exists before the speed changes, so the game is reset before the first press is
    // timed.
    g.game().ResetGame();
    g.press(1);
    // A note in free play lasts three units, as a game note does: 750 ms at the slowest speed and
    // 60 ms at the fastest. The lead-in checked below takes two, 500 and 40 ms.
    QCOMPARE(g.armed(), 3 * unit);
    g.tick();
    g.parts.BtnStart()->click();
    QCOMPARE(g.armed(), 2 * unit);
}

void TstWindowGame::keysDuringPlaybackAreLost()
{
    TGame g;
    g.parts.BtnStart()->click();
    g.press(3); // during the lead-in
    QVERIFY(g.tones.Events.empty());
    g.tick();
    // Counted once the note has started, so that a sound caused by the next press would show as
    // one event more.
    const size_t heard = g.tones.Events.size();
    g.press(2); // while the melody's note sounds
    QCOMPARE(g.tones.Events.size(), heard);
    QVERIFY(g.game().InputQueue().empty());
    QCOMPARE(g.armed(), 420); // the press did not re-arm the note
}

// The queued key is a wrong one on purpose. The first press completes the one-note melody, and if
// the queue outlived the round, the wrong key would still be waiting to be judged; a score of 1 in
// the listening phase shows that the game goes on without it.
void TstWindowGame::keyDuringPlayersNoteIsQueuedAndJudgedAfterIt()
{
    TGame g;
    g.parts.BtnStart()->click();
    g.listen();
    const int right = g.game().Melody().NoteAt(1);
    g.press(right);
    g.press(g.wrongKeyFor(1)); // queued behind the sounding note
    QCOMPARE(g.game().InputQueue().size(), size_t(1));
    g.tick(); // the right note ends: the round is complete, the queue is dropped
    QCOMPARE(g.game().Score(), 1);
    QVERIFY(g.game().InputQueue().empty());
    QCOMPARE(g.game().Phase(), TPhase::Listening);
}

void TstWindowGame::twoQuickPressesAreJudgedAgainstConsecutiveNotes()
{
    TGame g;
    g.parts.BtnStart()->click();
    g.listen();
    g.playBack(); // round one complete: a two-note melody plays
    g.listen();
    QCOMPARE(g.game().Melody().NoteCount(), 2);
    const int first = g.game().Melody().NoteAt(1);
    // The second note is drawn at random and may equal the first, so the outcome of pressing the
    // first key twice is not fixed. The checks at the end follow this flag instead of assuming two
    // different notes.
    const bool same = g.game().Melody().NoteAt(2) == first;

    g.press(first);
    g.press(first); // queued
    g.tick();       // the first note is judged right; the queued press sounds
    QCOMPARE(g.game().Progress(), 1);
    QCOMPARE(g.heard().back(), NoteFrequency[first]);
    QCOMPARE(g.armed(), 420);
    g.tick(); // and is judged against the second note
    // With equal notes the second round is complete and the score is 2, with no message. With
    // different ones the queued press is wrong, which ends the game, sets the score back to 0 and
    // gives one message.
    QCOMPARE(g.game().Score(), same ? 2 : 0);
    QCOMPARE(g.messages.size(), same ? 0 : 1);
}

// Keys 1 and 2 wait behind the right note. Whether they would be right does not matter: the tick
// that completes the melody drops both unjudged and goes on to the two-note round without a pause.
void TstWindowGame::completingTheMelodyDiscardsTheQueue()
{
    TGame g;
    g.parts.BtnStart()->click();
    g.listen();
    g.press(g.game().Melody().NoteAt(1));
    g.press(1);
    g.press(2);
    g.tick();
    QVERIFY(g.game().InputQueue().empty());
    QCOMPARE(g.status(TStatusPanel::Score), QStringLiteral("1"));
    QCOMPARE(g.status(TStatusPanel::Notes), QStringLiteral("2"));
    QCOMPARE(g.armed(), 280); // straight into the next lead-in
    QCOMPARE(g.Prompt(), QStringLiteral("Listen carefully ..."));
}

void TstWindowGame::wrongNoteEndsTheGameWhenItsNoteEnds()
{
    TGame g;
    // Both flags start at the opposite of what is expected, so the test also fails when the
    // handler is not run.
    bool timerStoppedDuringMessage = false;
    bool readyDuringMessage = true;
    // Takes the place of the fixture's handler, so it has to collect the messages itself. It runs
    // inside the tick that ends the wrong note, at the point where the player would have the box
    // on the screen.
    SetPlainMessageHandler([&](QWidget *, const QString &text) {
        g.messages << text;
        timerStoppedDuringMessage = !g.parts.Timer()->isActive();
        readyDuringMessage = g.tones.Expecting;
    });
    g.parts.BtnStart()->click();
    g.listen();
    g.press(g.wrongKeyFor(1));
    QVERIFY(g.messages.isEmpty()); // judged only when its three units end
    QCOMPARE(g.armed(), 420);
    g.tick();
    QCOMPARE(g.messages, QStringList{QStringLiteral("Game over")});
    QVERIFY(timerStoppedDuringMessage);
    QVERIFY2(!readyDuringMessage, "the sound stays ready while the box is open");
    QCOMPARE(g.game().Phase(), TPhase::Idle);
    QCOMPARE(g.game().Score(), 0);
    QCOMPARE(g.Prompt(), QStringLiteral("Press Start to begin"));
    QCOMPARE(g.status(TStatusPanel::Notes), QString());
}

void TstWindowGame::bestScoreKeepsTheHighest()
{
    TGame g;
    QString bestShownWithMessage;
    SetPlainMessageHandler([&](QWidget *, const QString &) { bestShownWithMessage = g.status(TStatusPanel::BestScore); });
    // Each call ends its game with a wrong note. Without that, the next Start would go on with the
    // running game and keep its score, and the second game could not stay below the best of the
    // first.
    auto playGame = [&](int rounds) {
        g.parts.BtnStart()->click();
        for (int r = 0; r < rounds; ++r) {
            g.listen();
            g.playBack();
        }
        g.listen();
        g.press(g.wrongKeyFor(1));
        g.tick();
    };
    playGame(2);
    QCOMPARE(bestShownWithMessage, QStringLiteral("2")); // updated before the message shows
    playGame(1);
    QCOMPARE(g.game().BestScore(), 2);
    QCOMPARE(g.status(TStatusPanel::BestScore), QStringLiteral("2"));
    QCOMPARE(g.status(TStatusPanel::Score), QString());
}

// The speed is set to 24, units of 20 ms, while tunes play at tempo 12, units of 140 ms, so each
// interval tells which tempo is in force. The first round still takes 280 and 420 ms; the player's
// own note after it takes 3 * 20 = 60 ms.
void TstWindowGame::startDuringATunePlaysAtTuneTempo()
{
    TGame g;
    Settings.Speed = 24;
    g.game().ResetGame();
    g.game().PlayOpeningTune();
    // The first tick ends the lead-in and the second ends the first note, so Start comes in the
    // middle of the tune.
    g.tick();
    g.tick();
    g.parts.BtnStart()->click();
    QCOMPARE(g.armed(), 280); // tempo 12 still: the tempo returns only when a playback ends
    g.tick();
    QCOMPARE(g.armed(), 420);
    g.listen();
    QCOMPARE(g.game().Tempo(), 24);
    g.press(g.game().Melody().NoteAt(1));
    QCOMPARE(g.armed(), 60);
}

// Start takes over the timer but not the sound. Key 5 keeps sounding through the lead-in, and the
// tick that ends the lead-in sends the silence and the first melody note together, which makes
// three events in all.
void TstWindowGame::startWhileANoteSoundsDoesNotCutIt()
{
    TGame g;
    g.press(5);
    QCOMPARE(g.heard(), std::vector<std::uint16_t>{784});
    g.parts.BtnStart()->click();
    QCOMPARE(g.heard(), std::vector<std::uint16_t>{784}); // not silenced by Start
    QCOMPARE(g.armed(), 280);                             // the lead-in counts from Start
    g.tick();
    const auto heard = g.heard();
    QCOMPARE(heard.size(), size_t(3));
    QCOMPARE(heard[1], 0); // stopped only when the first melody note starts
    QCOMPARE(heard[2], NoteFrequency[g.game().Melody().NoteAt(1)]);
}

// Start in the second round goes back to a melody of one note, but it goes on with the same game:
// the point from round one stays.
void TstWindowGame::startDuringAGameKeepsTheScore()
{
    TGame g;
    g.parts.BtnStart()->click();
    g.listen();
    g.playBack();
    g.listen();
    QCOMPARE(g.game().Score(), 1);
    g.parts.BtnStart()->click();
    QCOMPARE(g.game().Score(), 1);
    QCOMPARE(g.game().Melody().NoteCount(), 1);
}

void TstWindowGame::growth_data()
{
    QTest::addColumn<bool>("fixedStart");
    QTest::newRow("fixed start keeps the melody") << true;
    QTest::newRow("otherwise a fresh melody each round") << false;
}

void TstWindowGame::growth()
{
    QFETCH(bool, fixedStart);
    TGame g;
    Settings.FixedStart = fixedStart;
    Settings.KeyCount = 3;
    // The key count changed after the window was laid out, so the keys are laid out again before
    // the mouse has to find them.
    g.parts.LayoutKeys();
    g.parts.BtnStart()->click();
    bool prefixKept = true;
    std::string previous;
    for (int round = 1; round <= 12; ++round) {
        g.listen();
        const std::string text = g.game().Melody().Text();
        QCOMPARE(g.game().Melody().NoteCount(), round);
        // True while the last round's melody is the beginning of this one. In round one the
        // earlier text is empty, which any text begins with, so the test really starts at round
        // two; one miss keeps the flag false to the end.
        prefixKept = prefixKept && text.compare(0, previous.size(), previous) == 0;
        previous = text;
        g.playBack();
    }
    // Twelve fresh random melodies over three keys keep their prefix by chance about once in 10^31.
    QCOMPARE(prefixKept, fixedStart);
    QCOMPARE(g.game().Score(), 12);
}

void TstWindowGame::tunesSoundHiddenKeys()
{
    TGame g;
    Settings.KeyCount = 3;
    g.parts.LayoutKeys();
    g.game().PlayClosingTune();
    // Two characters for each note, the key and its length in units: "82" is key 8 for two units,
    // "71" key 7 for one, and "13" at the end key 1 for three.
    QCOMPARE(QString::fromStdString(g.game().Melody().Text()), QStringLiteral("8271615141312113"));
    std::vector<int> intervals;
    // The tick that ends the last note is recorded as well: it leaves the timer stopped and adds
    // the 0 that closes the list of intervals.
    while (g.game().Phase() == TPhase::Listening) {
        g.tick();
        intervals.push_back(g.armed());
        const std::uint16_t hz = g.heard().back();
        // Looks up which key has the frequency just sent. Keys 1 to 3 are on the screen and take
        // the focus; 4 to 8 sound all the same, while the focus stays on Start.
        for (int key = 1; key <= 8; ++key) {
            if (hz == NoteFrequency[key]) // a visible key lights up; a hidden one cannot
                QCOMPARE(QApplication::focusWidget(), key <= 3 ? static_cast<QWidget *>(g.parts.PnlKeys()->Key(key))
                                                               : g.parts.BtnStart());
        }
    }
    std::vector<std::uint16_t> expected{0}; // the lead-in ends
    // From key 8 down to key 1, each note followed by its silence: 17 events together with the
    // first 0.
    for (int key = 8; key >= 1; --key) {
        expected.push_back(NoteFrequency[key]);
        expected.push_back(0);
    }
    QCOMPARE(g.heard(), expected);
    // Tune tempo 12: 2, 1, 1, 1, 1, 1, 1 and 3 units of 140 ms, then nothing.
    QCOMPARE(intervals, (std::vector<int>{280, 140, 140, 140, 140, 140, 140, 420, 0}));
    QCOMPARE(g.game().Phase(), TPhase::Idle);
}

void TstWindowGame::openingTuneAtFirstShow()
{
    TGame g(true);
    QCOMPARE(g.Prompt(), QStringLiteral("Press Start to begin"));
    QCOMPARE(g.game().Phase(), TPhase::Listening);
    // Key 1 for two units, keys 2 to 7 for one each and key 8 for three, written as in the closing
    // tune.
    QCOMPARE(QString::fromStdString(g.game().Melody().Text()), QStringLiteral("1221314151617183"));
    QCOMPARE(g.armed(), 280);
    // A tune shares the listening phase with a game's playback, so the phase alone does not tell
    // whether a game is on.
    QVERIFY(!g.game().InGame());
}

void TstWindowGame::freePlayQueuesPresses()
{
    TGame g;
    g.press(1);
    g.press(2);
    g.press(3);
    // Key 1 sounds at once and is not queued; the others wait in the order they were pressed, one
    // character each.
    QCOMPARE(g.game().InputQueue(), std::string("23"));
    // The first tick ends key 1 and starts key 2, the second goes on to key 3, and the third finds
    // the queue empty and leaves the timer stopped.
    g.tick();
    g.tick();
    g.tick();
    QCOMPARE(g.heard(), (std::vector<std::uint16_t>{523, 0, 587, 0, 659, 0}));
    QCOMPARE(g.armed(), 0);
    QCOMPARE(g.game().Phase(), TPhase::Idle);
}

void TstWindowGame::keysAreUniform()
{
    TGame g;
    Settings.FixedStart = true;
    Settings.KeyCount = 5;
    g.parts.BtnStart()->click();
    // Grow one long melody through the game's own rounds (no playback needed).
    std::map<int, int> counts;
    for (int round = 0; round < 5000; ++round) {
        // Start during a game begins again with a melody of one note, so the first note is a new
        // draw each time and 5000 starts give 5000 samples.
        g.game().MnuGameStartClick();
        counts[g.game().Melody().NoteAt(1)]++;
    }
    QCOMPARE(counts.size(), size_t(5));
    for (auto [key, n] : counts) {
        QVERIFY2(key >= 1 && key <= 5, qPrintable(QString::number(key)));
        // Even chances give 1000 for each key with a standard deviation of about 28, the root of
        // 5000 * 0.2 * 0.8. The margin of 150 is more than five of those, so chance hardly ever
        // fails the test.
        QVERIFY2(n > 850 && n < 1150, qPrintable(QStringLiteral("key %1: %2 of 5000").arg(key).arg(n)));
    }
}

void TstWindowGame::resetLeavesAPendingTickHarmless()
{
    TGame g;
    g.press(4);
    g.game().ResetGame();
    QCOMPARE(g.heard(), (std::vector<std::uint16_t>{698, 0}));
    QVERIFY(g.parts.Timer()->isActive()); // the reset does not stop the timer
    // The tick meant for the note of key 4 arrives after the reset has silenced it. The list of
    // sounds stays as it was, with no second 0, and no game or playback starts.
    g.tick();
    QCOMPARE(g.heard(), (std::vector<std::uint16_t>{698, 0}));
    QCOMPARE(g.game().Phase(), TPhase::Idle);
}

// The sound output is told whether a player is at hand: the window in view,
// not minimised or hidden, and no modal dialog taking the keys; a game in
// progress changes nothing of that.
void TstWindowGame::attendedWhileInView_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("attended");
    QTest::newRow("shown") << "" << true;
    QTest::newRow("minimised") << "minimise" << false;
    QTest::newRow("minimised in a game") << "start minimise" << false;
    QTest::newRow("restored") << "minimise restore" << true;
    QTest::newRow("hidden") << "hide" << false;
    QTest::newRow("shown again") << "hide show" << true;
    QTest::newRow("a modal dialog open") << "dialog" << false;
    QTest::newRow("the dialog closed") << "dialog close" << true;
}

void TstWindowGame::attendedWhileInView()
{
    QFETCH(QString, steps);
    QFETCH(bool, attended);
    TGame g;
    // Checked before any step, so that a false at the end can be put down to the steps.
    QVERIFY(g.tones.Attended);
    // Declared after g, so it is destroyed before the window that is its parent; the other way
    // round the window would delete an object on the stack.
    QDialog dialog(g.window.get());
    dialog.setModal(true);
    for (const QString &step : steps.split(u' ', Qt::SkipEmptyParts)) {
        if (step == QLatin1String("minimise"))
            g.window->showMinimized();
        else if (step == QLatin1String("restore"))
            g.window->showNormal();
        else if (step == QLatin1String("hide"))
            g.window->hide();
        else if (step == QLatin1String("show"))
            g.window->show();
        else if (step == QLatin1String("start"))
            g.parts.BtnStart()->click();
        else if (step == QLatin1String("dialog"))
            dialog.show();
        else if (step == QLatin1String("close"))
            dialog.hide();
        // Lets the window system's events for one step arrive before the next step or the final
        // check.
        QCoreApplication::processEvents();
    }
    QCOMPARE(g.tones.Attended, attended);
}

void TstWindowGame::dueKeyMarkedWhileTheBoxIsOpen_data()
{
    QTest::addColumn<TLanguage>("language");
    QTest::newRow("English") << TLanguage::English;
    QTest::newRow("switched to Dutch while the box is open") << TLanguage::Dutch;
}

void TstWindowGame::dueKeyMarkedWhileTheBoxIsOpen()
{
    QFETCH(TLanguage, language);
    TGame g;
    QStringList marksWithBox;
    // Runs while the box is open. The marks have to be read here, since they are gone when the
    // tick returns, and after the switch, so that the description is seen in the new language.
    SetPlainMessageHandler([&](QWidget *, const QString &text) {
        g.messages << text;
        if (language != TLanguage::English)
            g.parts.ApplyLanguage(language);
        marksWithBox = g.marks();
    });
    g.parts.BtnStart()->click();
    g.listen();
    g.playBack();
    g.listen();
    // Read before the wrong press, because the tick after it ends the game this melody belongs to.
    const int due = g.game().Melody().NoteAt(1);
    g.press(g.wrongKeyFor(1));
    g.tick();
    QCOMPARE(g.messages, QStringList{QStringLiteral("Game over")}); // opened before the switch
    // Only the key that was due, not the wrong one the player pressed.
    QCOMPARE(marksWithBox, QStringList{QStringLiteral("%1 due %2").arg(due).arg(GetText(TText::KeyDue, language))});
    QCOMPARE(g.marks(), QStringList()); // gone with the box
    QCOMPARE(g.status(TStatusPanel::Notes), QString());
}

void TstWindowGame::hearAgainPlaysTheMelodyThenTheWrongKey()
{
    TGame g;
    Settings.Speed = 20; // units of 60 ms
    g.game().ResetGame();
    QVERIFY(!g.hearAgain()->isEnabled());
    bool enabledWithBox = false;
    SetPlainMessageHandler([&](QWidget *, const QString &) { enabledWithBox = g.hearAgain()->isEnabled(); });
    const int wrong = g.loseAfter(2);
    const TMelody melody = g.lost;
    QCOMPARE(melody.NoteCount(), 3);
    QVERIFY(enabledWithBox);
    QVERIFY(g.hearAgain()->isEnabled());
    // The speed in the settings now is not the game's.
    Settings.Speed = 1;
    // Drops the sounds of the lost game, so that heard() holds those of the replay and nothing
    // older.
    g.tones.Events.clear();

    QTest::keyClick(g.window.get(), Qt::Key_F5);
    QCOMPARE(g.game().Phase(), TPhase::Listening);
    QCOMPARE(g.armed(), 120); // the lead-in at the game's speed
    std::vector<std::uint16_t> notes;
    QStringList lit;
    std::vector<int> intervals;
    while (g.game().Phase() == TPhase::Listening) {
        g.tick();
        // The last tick ends the replay; leaving here keeps its silence and its stopped timer out
        // of the lists, which then hold one entry for each note.
        if (g.game().Phase() != TPhase::Listening)
            break;
        notes.push_back(g.heard().back());
        intervals.push_back(g.armed());
        const QWidget *focus = QApplication::focusWidget();
        // Records the lit key with the marks present at that moment: a bare number for the
        // melody's own notes, and the number, a colon and the mark for the wrong key.
        for (int i = 1; i <= 10; ++i)
            if (focus == g.parts.PnlKeys()->Key(i))
                lit << QString::number(i) + (g.marks().isEmpty() ? QString() : QStringLiteral(": ") + g.marks().join(u','));
        g.press(1); // keys meet it as they meet a tune: lost
        QCOMPARE(g.game().InputQueue(), std::string());
    }
    std::vector<std::uint16_t> expected;
    QStringList expectedLit;
    for (int i = 1; i <= melody.NoteCount(); ++i) {
        expected.push_back(NoteFrequency[melody.NoteAt(i)]);
        expectedLit << QString::number(melody.NoteAt(i));
    }
    expected.push_back(NoteFrequency[wrong]);
    // The first arg fills both places of %1, the key lit and the key marked, which have to be the
    // same one.
    expectedLit << QStringLiteral("%1: %1 wrong %2").arg(wrong).arg(GetText(TText::KeyWrong));
    QCOMPARE(notes, expected);
    QCOMPARE(lit, expectedLit);
    // Three melody notes and the wrong key, each three units of 60 ms. The speed of 1 now in the
    // settings would have made them 750 ms.
    QCOMPARE(intervals, std::vector<int>(4, 180));
    // After it, as after a tune: free play, no marks, and it can be heard again.
    QCOMPARE(g.game().Phase(), TPhase::Idle);
    QCOMPARE(g.marks(), QStringList());
    QCOMPARE(g.Prompt(), GetText(TText::PromptIdle));
    QVERIFY(g.hearAgain()->isEnabled());
}

void TstWindowGame::hearAgainUntilTheNextGame_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("free play") << "press" << true;
    QTest::newRow("the next game") << "start" << false;
    QTest::newRow("Start while it plays") << "hear start" << false;
    QTest::newRow("the settings reset the game, not the last one") << "reset" << true;
}

void TstWindowGame::hearAgainUntilTheNextGame()
{
    QFETCH(QString, then);
    QFETCH(bool, enabled);
    TGame g;
    // The first note is already wrong: the shortest game that leaves something to hear again.
    g.loseAfter(0);
    for (const QString &step : then.split(u' ')) {
        if (step == QLatin1String("press"))
            g.press(1);
        else if (step == QLatin1String("start"))
            g.parts.BtnStart()->click();
        else if (step == QLatin1String("hear"))
            g.hearAgain()->trigger();
        else if (step == QLatin1String("reset"))
            g.game().ResetGame();
        // One tick after each step moves on what it started: "press" ends its note, and "hear" is
        // past its lead-in with a note sounding when "start" comes.
        g.tick();
    }
    QCOMPARE(g.hearAgain()->isEnabled(), enabled);
    QCOMPARE(g.marks(), QStringList());
    // In these rows Start has to have begun a real game, not just switched the command off.
    if (then.endsWith(QLatin1String("start")))
        QVERIFY(g.game().InGame());
}

QTEST_MAIN(TstWindowGame)
#include "tst_window_game.moc"
