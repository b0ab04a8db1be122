// The sequencer's rules as one table: from a state reached by a few steps,
// one event gives the next phase, the tones it starts and stops, the prompt,
// the wait it arms and whether the sound is asked to stay ready. More tables
// follow for the marks at a game over, hearing a game again and the restarts
// a game reports. A small host stands in for the window: it records what the
// game asks and clicks keys back into the game at once, as the window's
// buttons do.
#include "game/note_frequency.h"
#include "game/sequencer.h"
#include "game/sequencer_host.h"
#include "settings/game_settings.h"
#include "sound/recording_tone_sink.h"

#include <QStringList>
#include <QTest>

#include <algorithm>
#include <array>
#include <utility>

Q_DECLARE_METATYPE(TPhase)
Q_DECLARE_METATYPE(TText)

namespace {

class TFakeHost : public TSequencerHost {
public:
    explicit TFakeHost(const TGameSettings &given = DefaultSettings)
        : settings(given)
    {
    }

    TGameSettings settings;
    TRecordingToneSink sink;
    TToneOutput tones{&sink};
    TSequencer game{*this, settings, tones};
    TText prompt{};
    std::array<int, StatusPanelCount> panels{};
    int armedMs = 0; // 0: the timer is stopped
    QList<TText> messages;
    bool readyDuringMessage = false; // the sink's readiness while the last message was shown
    bool closeAsked = false;
    std::uint8_t lit = 0;           // the key with the focus; 0: Start has it
    QStringList marks;              // "due:K3", "wrong:K4"
    QStringList marksDuringMessage; // as they were while the last message was shown
    TMelody overMelody;             // the melody while the last message was shown
    bool hearAgainEnabled = true;   // as last told; a first show must say
    QStringList ended;              // "score/restarts" of each game that ended

    void SetPrompt(TText text) override { prompt = text; }
    void SetStatusCount(TStatusPanel panel, int count) override { panels[static_cast<int>(panel)] = count; }
    bool KeyVisible(std::uint8_t key) const override { return key <= settings.KeyCount; }
    void FocusKey(std::uint8_t key) override { lit = key; }
    void FocusStart() override { lit = 0; }
    void ClickKey(std::uint8_t key) override { game.KeyClick(key); }
    void DisableTimer() override { armedMs = 0; }
    void EnableTimer(int intervalMs) override { armedMs = intervalMs; }
    void ShowMessage(TText text) override
    {
        messages << text;
        readyDuringMessage = sink.Expecting;
        marksDuringMessage = marks;
        overMelody = game.Melody();
    }
    // The window's close request resets the game before it closes.
    void CloseWindow() override
    {
        closeAsked = true;
        game.ResetGame();
    }
    void GameEnded(const TGameEnd &end) override { ended << QStringLiteral("%1/%2").arg(end.Score).arg(end.Restarts); }
    void MarkDueKey(std::uint8_t key) override { marks << QStringLiteral("due:K%1").arg(key); }
    void MarkWrongKey(std::uint8_t key) override { marks << QStringLiteral("wrong:K%1").arg(key); }
    void ClearMarks() override { marks.clear(); }
    void SetHearAgainEnabled(bool enabled) override { hearAgainEnabled = enabled; }
};

// Where the tables start: idle at `speed` after a first show, without the
// opening tune.
class TIdleHost : public TFakeHost {
public:
    explicit TIdleHost(int speed = 20)
        : TFakeHost(WithSpeed(speed))
    {
        game.FirstShow(20261222);
        game.ResetGame();
    }

private:
    static TGameSettings WithSpeed(int speed)
    {
        TGameSettings settings = DefaultSettings;
        settings.Speed = std::uint8_t(speed);
        return settings;
    }
};

// A small script of steps, blank-separated: start, tick, tick*N, reset,
// opening, closing (the Exit command's closing tune), again (Hear it again),
// speed:N (the settings command with a new speed), key:K or key:K*N with K a
// key number, Mi (the melody's note i) or Wi (a wrong key for note i), and
// flood:K*N for N notes of K from a MIDI keyboard. After a game over, Mi and
// Wi are that game's.
class TScript {
public:
    explicit TScript(TFakeHost &host)
        : FHost(host), FTones(host.sink)
    {
    }

    void Run(const QString &script)
    {
        for (const QString &step : script.split(u' ', Qt::SkipEmptyParts))
            Step(step);
    }

    // Floods begun since the last call.
    int Floods() { return std::exchange(FFloods, 0); }

    // What the tones since the last call were, in the tables' words: Kn for
    // key n's note, "off" for a stop.
    QString Heard()
    {
        QStringList heard;
        for (const auto &event : FTones.Events) {
            if (event.Hz == 0) {
                heard << QStringLiteral("off");
                continue;
            }
            const auto key = std::find(NoteFrequency.begin(), NoteFrequency.end(), event.Hz) - NoteFrequency.begin();
            heard << QStringLiteral("K%1").arg(key);
        }
        FTones.Events.clear();
        return heard.join(u' ');
    }

    // Expected tones with Mi and Wi turned into the keys they stand for;
    // also after a prefix, as in "due:M1", and past words that name no key.
    QString Resolve(const QString &tones) const
    {
        QStringList words;
        for (const QString &word : tones.split(u' ', Qt::SkipEmptyParts)) {
            const qsizetype colon = word.indexOf(u':');
            const QString name = word.mid(colon + 1);
            const bool key = name.size() > 1 && QStringLiteral("MWK").contains(name[0]) && name[1].isDigit();
            words << (key ? word.left(colon + 1) + QStringLiteral("K%1").arg(Key(name)) : word);
        }
        return words.join(u' ');
    }

    // One frame of a playback: the tones since the last call, the wait armed,
    // the key lit and the marks, as "off K3 @180 lit:K3 wrong:K3".
    QString Frame()
    {
        QStringList frame;
        if (const QString heard = Heard(); !heard.isEmpty())
            frame << heard;
        frame << QStringLiteral("@%1").arg(FHost.armedMs);
        if (FHost.lit)
            frame << QStringLiteral("lit:K%1").arg(FHost.lit);
        frame << FHost.marks;
        return frame.join(u' ');
    }

private:
    void Step(const QString &step)
    {
        TSequencer &game = FHost.game;
        if (step == QLatin1String("start")) {
            game.MnuGameStartClick();
        } else if (step.startsWith(QLatin1String("tick"))) {
            const int times = step.contains(u'*') ? step.section(u'*', 1).toInt() : 1;
            for (int i = 0; i < times; ++i)
                game.TimerTimer();
        } else if (step == QLatin1String("reset")) {
            game.ResetGame();
        } else if (step == QLatin1String("again")) {
            game.HearAgain();
        } else if (step.startsWith(QLatin1String("speed:"))) {
            FHost.settings.Speed = std::uint8_t(step.mid(6).toInt());
            game.ResetGame();
        } else if (step == QLatin1String("opening")) {
            game.PlayOpeningTune();
        } else if (step == QLatin1String("closing")) {
            game.SetCloseAfterTune(true);
            game.PlayClosingTune();
        } else if (step.startsWith(QLatin1String("key:"))) {
            const QString what = step.mid(4);
            const int times = what.contains(u'*') ? what.section(u'*', 1).toInt() : 1;
            for (int i = 0; i < times; ++i)
                game.KeyClick(static_cast<std::uint8_t>(Key(what.section(u'*', 0, 0))));
        } else if (step.startsWith(QLatin1String("flood:"))) {
            // flood:K*N: N notes of key K from a MIDI keyboard, pressed as the window does.
            const QString what = step.mid(6);
            const int times = what.contains(u'*') ? what.section(u'*', 1).toInt() : 1;
            const auto key = static_cast<std::uint8_t>(Key(what.section(u'*', 0, 0)));
            for (int i = 0; i < times; ++i) {
                const TAdmission admission = game.AdmitFloodKey();
                if (admission == TAdmission::Taken)
                    game.KeyClick(key);
                FFloods += admission == TAdmission::FloodBegins;
            }
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }

    int Key(const QString &name) const
    {
        const TMelody &melody = FHost.game.Melody().NoteCount() ? FHost.game.Melody() : FHost.overMelody;
        const int i = name.mid(1).toInt();
        if (name.startsWith(u'M'))
            return melody.NoteAt(i);
        if (name.startsWith(u'W'))
            return melody.NoteAt(i) % FHost.settings.KeyCount + 1;
        return name.mid(name.startsWith(u'K') ? 1 : 0).toInt();
    }

    TFakeHost &FHost;
    TRecordingToneSink &FTones;
    int FFloods = 0;
};

} // namespace

class TstSequencer : public QObject {
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void floodLimit_data();
    void floodLimit();
    void dueKey_data();
    void dueKey();
    void hearAgain_data();
    void hearAgain();
    void hearAgainStates_data();
    void hearAgainStates();
    void restarts_data();
    void restarts();
    void validFromConstruction_data();
    void validFromConstruction();
};

void TstSequencer::rules_data()
{
    // Speed 20: a unit of 60 ms, so that a tune's tempo (12: 140 ms) shows.
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("event");
    QTest::addColumn<TPhase>("phase");
    QTest::addColumn<QString>("tones");
    QTest::addColumn<TText>("prompt");
    QTest::addColumn<int>("armedMs");
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("queued"); // keys waiting in the input queue
    QTest::addColumn<bool>("ready"); // the sink is asked to stay ready for notes

    const auto idle = TPhase::Idle;
    const auto listening = TPhase::Listening;
    const auto turn = TPhase::PlayerTurn;
    // A round of one note played back right, and the second round's melody listened to.
    const QString round2 = QStringLiteral("start tick*2 key:M1 tick tick*3");

    QTest::newRow("idle: a key sounds 3 units") << ""
                                                << "key:3" << idle << "K3" << TText::PromptIdle << 180 << 0 << 0 << false;
    QTest::newRow("idle, busy: a key is queued") << "key:3"
                                                 << "key:5" << idle << "" << TText::PromptIdle << 180 << 0 << 1 << false;
    QTest::newRow("idle: the tick plays the queue") << "key:3 key:5"
                                                    << "tick" << idle << "off K5" << TText::PromptIdle << 180 << 0 << 0 << false;
    QTest::newRow("idle: a tick with nothing queued") << "key:3"
                                                      << "tick" << idle << "off" << TText::PromptIdle << 0 << 0 << 0 << false;
    QTest::newRow("idle: Start arms the lead-in") << ""
                                                  << "start" << listening << "" << TText::PromptListening << 120 << 0 << 0 << true;
    QTest::newRow("lead-in: a key is lost") << "start"
                                            << "key:1" << listening << "" << TText::PromptListening << 120 << 0 << 0 << true;
    QTest::newRow("lead-in: the tick sounds the first note") << "start"
                                                             << "tick" << listening << "off M1" << TText::PromptListening << 180 << 0 << 0 << true;
    QTest::newRow("last note: the player's turn, no timer") << "start tick"
                                                            << "tick" << turn << "off" << TText::PromptPlayerTurn << 0 << 0 << 0 << true;
    QTest::newRow("turn: a key sounds 3 units") << "start tick*2"
                                                << "key:M1" << turn << "M1" << TText::PromptPlayerTurn << 180 << 0 << 0 << true;
    QTest::newRow("turn, busy: a key is queued") << "start tick*2 key:M1"
                                                 << "key:M1" << turn << "" << TText::PromptPlayerTurn << 180 << 0 << 1 << true;
    QTest::newRow("turn: the melody complete scores, next round") << "start tick*2 key:M1"
                                                                  << "tick" << listening << "off" << TText::PromptListening << 120 << 1 << 0 << true;
    QTest::newRow("turn: a wrong note ends the game") << "start tick*2 key:W1"
                                                      << "tick" << idle << "off off" << TText::PromptIdle << 0 << 0 << 0 << false;
    QTest::newRow("turn: a right note, more to come") << round2 + " key:M1"
                                                      << "tick" << turn << "off" << TText::PromptPlayerTurn << 0 << 1 << 0 << true;
    QTest::newRow("turn: a right note plays the queue") << round2 + " key:M1 key:M2"
                                                        << "tick" << turn << "off M2" << TText::PromptPlayerTurn << 180 << 1 << 0 << true;
    QTest::newRow("turn: Start keeps the score") << round2 << "start" << listening << "" << TText::PromptListening << 120 << 1 << 0 << true;
    QTest::newRow("turn: a tune ends the game") << "start tick*2"
                                                << "opening" << listening << "" << TText::PromptPlayerTurn << 280 << 0 << 0 << false;
    QTest::newRow("playing: a reset silences") << "start tick"
                                               << "reset" << idle << "off" << TText::PromptIdle << 180 << 0 << 0 << false;
    QTest::newRow("idle: a tune keeps the prompt") << ""
                                                   << "opening" << listening << "" << TText::PromptIdle << 280 << 0 << 0 << false;
    QTest::newRow("tune: Start plays at the tune's tempo") << "opening tick"
                                                           << "start" << listening << "" << TText::PromptListening << 280 << 0 << 0 << true;
    QTest::newRow("tune ended: idle") << "opening tick*8"
                                      << "tick" << idle << "off" << TText::PromptIdle << 0 << 0 << 0 << false;
    QTest::newRow("closing tune ended: the window closes") << "closing tick*8"
                                                           << "tick" << idle << "off off" << TText::PromptIdle << 0 << 0 << 0 << false;
}

void TstSequencer::rules()
{
    QFETCH(QString, given);
    QFETCH(QString, event);
    QFETCH(TPhase, phase);
    QFETCH(QString, tones);
    QFETCH(TText, prompt);
    QFETCH(int, armedMs);
    QFETCH(int, score);
    QFETCH(int, queued);
    QFETCH(bool, ready);

    TIdleHost host;
    TScript script(host);
    script.Run(given);
    script.Heard();

    const QString expected = script.Resolve(tones);
    script.Run(event);

    QCOMPARE(host.game.Phase(), phase);
    QCOMPARE(script.Heard(), expected);
    QCOMPARE(host.prompt, prompt);
    QCOMPARE(host.armedMs, armedMs);
    QCOMPARE(host.game.Score(), score);
    QCOMPARE(int(host.game.InputQueue().size()), queued);
    QCOMPARE(host.sink.Expecting, ready);
    const bool gameOver = QByteArray(QTest::currentDataTag()).contains("wrong");
    QCOMPARE(host.messages, gameOver ? QList<TText>{TText::GameOver} : QList<TText>{});
    // The game ends with the wrong note, however long its box stays open.
    QVERIFY2(!host.readyDuringMessage, "ready for notes while the game-over box is open");
    QCOMPARE(host.closeAsked, QByteArray(QTest::currentDataTag()).contains("closes"));
}

// Keys from a MIDI keyboard queue up to the limit and no further; each flood
// is told of once, and ends when the queue has been played or cleared empty.
// The digits and the mouse queue without a limit.
void TstSequencer::floodLimit_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("tones");
    QTest::addColumn<int>("queued");
    QTest::addColumn<int>("floods"); // floods begun in the event

    const QString full = QStringLiteral("key:3 flood:5*17"); // one sounding, 16 waiting, a flood
    QTest::newRow("idle: a MIDI key sounds") << ""
                                             << "flood:5"
                                             << "K5" << 0 << 0;
    QTest::newRow("busy: 16 MIDI keys queue") << "key:3"
                                              << "flood:5*16"
                                              << "" << 16 << 0;
    QTest::newRow("busy: the 17th is dropped, a flood begins") << "key:3"
                                                               << "flood:5*17"
                                                               << "" << 16 << 1;
    QTest::newRow("10,000 MIDI keys: one flood") << "key:3"
                                                 << "flood:5*10000"
                                                 << "" << 16 << 1;
    QTest::newRow("digits queue past the limit") << full << "key:2 key:2"
                                                 << "" << 18 << 0;
    QTest::newRow("past the limit by digits: MIDI dropped") << "key:3 key:2*16"
                                                            << "flood:5"
                                                            << "" << 16 << 1;
    QTest::newRow("played down, not empty: the same flood") << full + " tick"
                                                            << "flood:5*2"
                                                            << "" << 16 << 0;
    QTest::newRow("played empty: a new flood") << full + " tick*17" << full << "K3" << 16 << 1;
    QTest::newRow("reset: a new flood") << full + " reset" << full << "K3" << 16 << 1;
    QTest::newRow("melody playing: MIDI keys are lost") << "start"
                                                        << "flood:1*40"
                                                        << "" << 0 << 0;
    QTest::newRow("turn, busy: 16 MIDI keys queue") << "start tick*2 key:M1"
                                                    << "flood:1*17"
                                                    << "" << 16 << 1;
}

void TstSequencer::floodLimit()
{
    QFETCH(QString, given);
    QFETCH(QString, event);
    QFETCH(QString, tones);
    QFETCH(int, queued);
    QFETCH(int, floods);

    TIdleHost host;
    TScript script(host);
    script.Run(given);
    script.Heard();
    script.Floods();

    script.Run(event);

    QCOMPARE(script.Heard(), tones);
    QCOMPARE(int(host.game.InputQueue().size()), queued);
    QCOMPARE(script.Floods(), floods);
}

// A wrong note ends the game with the key that was due marked while the box
// is open; the box, and the blank numbers after it, are as for any game over.
void TstSequencer::dueKey_data()
{
    QTest::addColumn<QString>("given"); // ends with the tick that judges the wrong note
    QTest::addColumn<QString>("due");
    QTest::addColumn<int>("best");

    const QString round2 = QStringLiteral("start tick*2 key:M1 tick tick*3");
    QTest::newRow("the first note wrong") << "start tick*2 key:W1 tick"
                                          << "due:M1" << 0;
    QTest::newRow("the second note wrong") << round2 + " key:M1 tick key:W2 tick"
                                           << "due:M2" << 1;
    QTest::newRow("a queued key wrong") << round2 + " key:M1 key:W2 tick tick"
                                        << "due:M2" << 1;
    QTest::newRow("the first of two wrong keys") << round2 + " key:W1 key:W1 tick"
                                                 << "due:M1" << 1;
}

void TstSequencer::dueKey()
{
    QFETCH(QString, given);
    QFETCH(QString, due);
    QFETCH(int, best);

    TIdleHost host;
    TScript script(host);
    script.Run(given);

    QCOMPARE(host.messages, QList<TText>{TText::GameOver});
    QCOMPARE(host.marksDuringMessage.join(u' '), script.Resolve(due));
    QCOMPARE(host.marks, QStringList());
    QCOMPARE(host.game.Phase(), TPhase::Idle);
    QCOMPARE(host.prompt, TText::PromptIdle);
    QCOMPARE(host.panels[int(TStatusPanel::Notes)], 0);
    QCOMPARE(host.panels[int(TStatusPanel::Score)], 0);
    QCOMPARE(host.panels[int(TStatusPanel::BestScore)], best);
    QVERIFY(host.game.CanHearAgain());
    QVERIFY(host.hearAgainEnabled);
}

// Hear it again, tick by tick: the lead-in, the game's melody at the game's
// speed with each key lit, then the wrong key marked, then idle at the speed
// set. A frame is what one step did.
void TstSequencer::hearAgain_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<QString>("given");  // ends with a game over
    QTest::addColumn<QString>("frames"); // after again, then after each tick

    const QString round2 = QStringLiteral("start tick*2 key:M1 tick tick*3");
    const QString one = QStringLiteral("@120 | off M1 @180 lit:M1 | off W1 @180 lit:W1 wrong:W1 | off @0");
    QTest::newRow("one note") << 20 << "start tick*2 key:W1 tick" << one;
    QTest::newRow("two notes, the second wrong, slowest")
        << 1 << round2 + " key:M1 tick key:W2 tick"
        << "@500 | off M1 @750 lit:M1 | off M2 @750 lit:M2 | off W2 @750 lit:W2 wrong:W2 | off @0";
    QTest::newRow("the first of two wrong: the whole melody")
        << 20 << round2 + " key:W1 tick"
        << "@120 | off M1 @180 lit:M1 | off M2 @180 lit:M2 | off W1 @180 lit:W1 wrong:W1 | off @0";
    QTest::newRow("at the game's speed, not the one set since") << 20 << "start tick*2 key:W1 tick speed:1" << one;
    QTest::newRow("heard twice") << 20 << "start tick*2 key:W1 tick again tick*3" << one;
    QTest::newRow("the later of two games") << 20 << round2 + " key:W1 tick start tick*2 key:W1 tick" << one;
}

void TstSequencer::hearAgain()
{
    QFETCH(int, speed);
    QFETCH(QString, given);
    QFETCH(QString, frames);

    TIdleHost host(speed);
    TScript script(host);
    script.Run(given);
    script.Heard();
    const qsizetype boxes = host.messages.size();

    QStringList heard;
    script.Run(QStringLiteral("again"));
    heard << script.Frame();
    for (int i = 0; i < 50 && host.game.Phase() == TPhase::Listening; ++i) {
        script.Run(QStringLiteral("tick"));
        heard << script.Frame();
    }
    QStringList expected;
    for (const QString &frame : frames.split(QStringLiteral(" | ")))
        expected << script.Resolve(frame);
    QCOMPARE(heard, expected);

    QCOMPARE(host.game.Phase(), TPhase::Idle);
    QVERIFY(!host.game.HearingAgain());
    QVERIFY(host.game.CanHearAgain());
    QCOMPARE(host.game.Tempo(), host.settings.Speed);
    // As a tune: no game, no box, the prompt and the numbers as they were.
    QCOMPARE(host.messages.size(), boxes);
    QCOMPARE(host.prompt, TText::PromptIdle);
    QCOMPARE(host.panels[int(TStatusPanel::Notes)], 0);
    QVERIFY(!host.sink.Expecting);
}

// When Hear it again may be used, and what keys, Start, a reset and a tune
// do while it plays: what they do during a tune.
void TstSequencer::hearAgainStates_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("event");
    QTest::addColumn<TPhase>("phase");
    QTest::addColumn<QString>("tones");
    QTest::addColumn<TText>("prompt");
    QTest::addColumn<int>("armedMs");
    QTest::addColumn<bool>("can");     // may be heard again
    QTest::addColumn<bool>("hearing"); // being heard again
    QTest::addColumn<QString>("marks");

    const auto idle = TPhase::Idle;
    const auto listening = TPhase::Listening;
    const QString over = QStringLiteral("start tick*2 key:W1 tick");
    const QString wrongSounding = over + " again tick*2";

    QTest::newRow("before any game: nothing") << "key:3 tick"
                                              << "again" << idle << "" << TText::PromptIdle << 0 << false << false << "";
    QTest::newRow("a game abandoned: nothing") << "start tick*2 key:M1 tick"
                                               << "reset again" << idle << "off" << TText::PromptIdle << 120 << false << false << "";
    QTest::newRow("a game playing: nothing") << "start tick*2"
                                             << "again" << TPhase::PlayerTurn << "" << TText::PromptPlayerTurn << 0 << false << false << "";
    QTest::newRow("after a wrong note: possible") << over << "" << idle << "" << TText::PromptIdle << 0 << true << false << "";
    QTest::newRow("free play after it: still possible") << over + " key:3 tick"
                                                        << "again" << listening << "" << TText::PromptIdle << 120 << true << true << "";
    QTest::newRow("a reset: still possible") << over + " reset"
                                             << "again" << listening << "" << TText::PromptIdle << 120 << true << true << "";
    QTest::newRow("a new game: no longer") << over + " start"
                                           << "again" << listening << "" << TText::PromptListening << 120 << false << false << "";
    QTest::newRow("lead-in: a key is lost") << over + " again"
                                            << "key:1" << listening << "" << TText::PromptIdle << 120 << true << true << "";
    QTest::newRow("the wrong key: a key is lost") << wrongSounding << "key:1 flood:2*3" << listening << "" << TText::PromptIdle << 180
                                                  << true << true << "wrong:W1";
    QTest::newRow("the wrong key: Start begins a game, the mark goes")
        << wrongSounding << "start" << listening << "" << TText::PromptListening << 120 << false << false << "";
    QTest::newRow("the wrong key: a reset silences, the mark goes")
        << wrongSounding << "reset" << idle << "off" << TText::PromptIdle << 180 << true << false << "";
    QTest::newRow("the wrong key: again from the start")
        << wrongSounding << "again" << listening << "" << TText::PromptIdle << 120 << true << true << "";
    QTest::newRow("the wrong key: the closing tune")
        << wrongSounding << "closing" << listening << "" << TText::PromptIdle << 280 << true << false << "";
    // As after a tune: the tempo returns to the one set when a playback ends.
    QTest::newRow("Start: the lead-in at the game's speed, not the one set since")
        << over + " speed:1 again tick"
        << "start" << listening << "" << TText::PromptListening << 120 << false << false << "";
}

void TstSequencer::hearAgainStates()
{
    QFETCH(QString, given);
    QFETCH(QString, event);
    QFETCH(TPhase, phase);
    QFETCH(QString, tones);
    QFETCH(TText, prompt);
    QFETCH(int, armedMs);
    QFETCH(bool, can);
    QFETCH(bool, hearing);
    QFETCH(QString, marks);

    TIdleHost host;
    TScript script(host);
    script.Run(given);
    script.Heard();
    const QString expectedTones = script.Resolve(tones);
    const QString expectedMarks = script.Resolve(marks);

    script.Run(event);

    QCOMPARE(host.game.Phase(), phase);
    QCOMPARE(script.Heard(), expectedTones);
    QCOMPARE(host.prompt, prompt);
    QCOMPARE(host.armedMs, armedMs);
    QCOMPARE(host.game.CanHearAgain(), can);
    QCOMPARE(host.hearAgainEnabled, can);
    QCOMPARE(host.game.HearingAgain(), hearing);
    QCOMPARE(host.marks.join(u' '), expectedMarks);
    QVERIFY(host.game.InputQueue().empty());
}

// Each game reports its score and the Starts during it that kept points,
// once, however it ends.
void TstSequencer::restarts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("ended"); // "score/restarts" for each game

    const QString point = QStringLiteral(" tick*2 key:M1 tick"); // the first round's note, right
    QTest::newRow("no restart") << "start" + point + " tick*3 key:M1 tick key:M2 tick reset"
                                << "2/0";
    QTest::newRow("Start after a point") << "start" + point + " start" + point + " reset"
                                         << "2/1";
    QTest::newRow("Start before any point: no restart") << "start start" + point + " reset"
                                                        << "1/0";
    QTest::newRow("Start twice after a point") << "start" + point + " start start" + point + " reset"
                                               << "2/2";
    QTest::newRow("six one-note rounds with Start between")
        << "start" + point + QString(" start" + point).repeated(5) + " reset"
        << "6/5";
    QTest::newRow("a wrong note after a restart") << "start" + point + " start tick*2 key:W1 tick"
                                                  << "1/1";
    QTest::newRow("counted for each game") << "start" + point + " start reset start" + point + " reset"
                                           << "1/1 1/0";
    QTest::newRow("a tune ends the game") << "start" + point + " start opening"
                                          << "1/1";
    QTest::newRow("heard again, then a new game") << "start" + point + " start tick*2 key:W1 tick again start" + point + " reset"
                                                  << "1/1 1/0";
}

void TstSequencer::restarts()
{
    QFETCH(QString, script);
    QFETCH(QString, ended);

    TIdleHost host;
    TScript(host).Run(script + " reset");
    QCOMPARE(host.ended.join(u' '), ended);
}

// Started before any first show: the settings it was given are the ones in
// force, read where they take effect, so a change made meanwhile counts.
void TstSequencer::validFromConstruction_data()
{
    QTest::addColumn<int>("keyCount");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("laterKeyCount"); // set after construction; 0: none

    QTest::newRow("defaults") << int(DefaultSettings.KeyCount) << int(DefaultSettings.Speed) << 0;
    QTest::newRow("fewest keys, slowest") << int(MinKeyCount) << int(MinSpeed) << 0;
    QTest::newRow("most keys, fastest") << int(MaxKeyCount) << int(MaxSpeed) << 0;
    QTest::newRow("key count changed after construction") << int(MaxKeyCount) << 12 << int(MinKeyCount);
}

void TstSequencer::validFromConstruction()
{
    QFETCH(int, keyCount);
    QFETCH(int, speed);
    QFETCH(int, laterKeyCount);

    TGameSettings settings = DefaultSettings;
    settings.KeyCount = std::uint8_t(keyCount);
    settings.Speed = std::uint8_t(speed);
    settings.FixedStart = false; // every round draws every note anew
    TFakeHost host(settings);
    if (laterKeyCount) {
        host.settings.KeyCount = std::uint8_t(laterKeyCount);
        keyCount = laterKeyCount;
    }
    TSequencer &game = host.game;
    const int unitMs = (26 - speed) * 10;
    QCOMPARE(game.UnitMs(), unitMs);

    // Many rounds, so that a key outside the range would have turned up.
    for (int round = 1; round <= 40; ++round) {
        game.MnuGameStartClick();
        QCOMPARE(game.Melody().NoteCount(), 1);
        QCOMPARE(game.Phase(), TPhase::Listening);
        QCOMPARE(host.armedMs, 2 * unitMs); // the lead-in, at the given speed
        const int key = game.Melody().NoteAt(1);
        QVERIFY2(key >= 1 && key <= keyCount, qPrintable(QStringLiteral("key %1 of %2").arg(key).arg(keyCount)));
        game.TimerTimer();
        QCOMPARE(host.sink.Events.back().Hz, NoteFrequency[key]);
        game.ResetGame();
    }
    QVERIFY(host.messages.isEmpty());
}

QTEST_APPLESS_MAIN(TstSequencer)
#include "tst_sequencer.moc"
