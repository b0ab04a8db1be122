// The sequencer's rules as one table: from a state reached by a few steps,
// one event gives the next phase, the tones it starts and stops, the prompt,
// the wait it arms and whether the sound is asked to stay ready. A small host stands in for the window: it records
// what the game asks and clicks keys back into the game at once, as the
// window's buttons do.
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

    void SetPrompt(TText text) override { prompt = text; }
    void SetStatusCount(TStatusPanel panel, int count) override { panels[static_cast<int>(panel)] = count; }
    bool KeyVisible(std::uint8_t key) const override { return key <= settings.KeyCount; }
    void FocusKey(std::uint8_t) override {}
    void FocusStart() override {}
    void ClickKey(std::uint8_t key) override { game.KeyClick(key); }
    void DisableTimer() override { armedMs = 0; }
    void EnableTimer(int intervalMs) override { armedMs = intervalMs; }
    void ShowMessage(TText text) override
    {
        messages << text;
        readyDuringMessage = sink.Expecting;
    }
    // The window's close request resets the game before it closes.
    void CloseWindow() override
    {
        closeAsked = true;
        game.ResetGame();
    }
};

// A small script of steps, blank-separated: start, tick, tick*N, reset,
// opening, closing (the Exit command's closing tune), key:K or key:K*N with
// K a key number, Mi (the melody's note i) or Wi (a wrong key for note i),
// and flood:K*N for N notes of K from a MIDI keyboard.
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

    // Expected tones with Mi and Wi turned into the keys they stand for.
    QString Resolve(const QString &tones) const
    {
        QStringList keys;
        for (const QString &tone : tones.split(u' ', Qt::SkipEmptyParts))
            keys << (tone == QLatin1String("off") ? tone : QStringLiteral("K%1").arg(Key(tone)));
        return keys.join(u' ');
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
        const TMelody &melody = FHost.game.Melody();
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

    TGameSettings settings = DefaultSettings;
    settings.Speed = 20;
    TFakeHost host(settings);
    host.game.FirstShow(20261222);
    host.game.ResetGame(); // no opening tune: the tables start idle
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

    TGameSettings settings = DefaultSettings;
    settings.Speed = 20;
    TFakeHost host(settings);
    host.game.FirstShow(20261222);
    host.game.ResetGame();
    TScript script(host);
    script.Run(given);
    script.Heard();
    script.Floods();

    script.Run(event);

    QCOMPARE(script.Heard(), tones);
    QCOMPARE(int(host.game.InputQueue().size()), queued);
    QCOMPARE(script.Floods(), floods);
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
