/*
 * Checks the state machine that opens, holds and lets go of the tone stream by running small text
 * scripts against it. A script line feeds its actions in through Act and then steps the policy
 * once at the line's own time. The policy answers by calling back into the fake backend; those
 * calls, the wake time Step returns and the new state are compared with the text after the arrow.
 * Actions must be in before the step, and the record is cleared before the next line. A second
 * test walks through refusal, recovery and loss by hand and counts the lines on stderr.
 */
#include "sound/tone_backend.h"

#include "stderr_capture.h"

#include <QtTest>

// When the tone stream runs, stepped without a server and without waiting:
// a backend that records what it is asked to do, a clock the rows set, and
// the audio side's news told by hand.
class TstStreamPolicy : public QObject {
    Q_OBJECT
private slots:
    void followsTheScript_data();
    void followsTheScript();
    void saysTheLossOnceUntilSoundIsBack();
};

namespace {

// Step returns 0 for "no wake wanted", so script time 0 must not become 0 ns. With this origin,
// 3000 ms is 1'003'000'000'000 ns.
constexpr std::int64_t OriginNs = 1'000'000'000'000; // any steady clock's reading

std::int64_t AtNs(std::int64_t ms) { return OriginNs + ms * 1'000'000; }

// Policy and Queue are made public so that the test can play the audio side. The overrides run
// inside calls the test itself makes, which is what makes their order in Calls exact.
class TFakeBackend final : public TToneBackend {
public:
    // The holds of 5, 30 and 60 s written into the rows rest on these default options; change a
    // default and the rows must change with it.
    TFakeBackend()
        : TToneBackend(TToneDevice::TOptions{}) {}

    using TToneBackend::Policy;
    using TToneBackend::Queue;

    // Joined with ", " and compared as one string, so the names added below must be spelled as in
    // the rows, and order counts.
    QStringList Calls;
    // Something the UI thread does while the stream is let go.
    std::function<void()> AtLetGo;
    // How the server answers a connection: at once, refused, or later.
    enum class TAnswer {
        Later,
        Refused
    };
    // With Later, Connect returns without an answer and the policy stays in Connecting until the
    // script says "connected".
    TAnswer ConnectAnswer = TAnswer::Later;

private:
    // Tells the policy it was asked but does not step it. What follows, such as "start", comes
    // from the line's Step, or from the Step already running if the wake came from inside LetGo.
    void Wake() override
    {
        Calls << "wake";
        Policy().Asked();
    }
    // A refusal is told from inside Connect, while the policy's Step is still running; "connect,
    // drop" in one line shows that the same step must deal with it.
    void Connect() override
    {
        Calls << "connect";
        if (ConnectAnswer == TAnswer::Refused)
            Policy().ServerLost("refused");
    }
    void StartStream() override { Calls << "start"; }
    // Recorded before the hook runs, so that what the hook causes is listed after it. The hook is
    // emptied before it is called and so runs for one LetGo, not for a later one.
    void LetGo() override
    {
        Calls << "let go";
        if (AtLetGo)
            std::exchange(AtLetGo, nullptr)();
    }
    void Drop() override { Calls << "drop"; }
};

// Without a default label the compiler can warn about a state missing here; "?" matches no row.
const char *StateName(TStreamPolicy::TState state)
{
    switch (state) {
    case TStreamPolicy::TState::Offline:
        return "Offline";
    case TStreamPolicy::TState::Connecting:
        return "Connecting";
    case TStreamPolicy::TState::Idle:
        return "Idle";
    case TStreamPolicy::TState::Starting:
        return "Starting";
    case TStreamPolicy::TState::Streaming:
        return "Streaming";
    }
    return "?";
}

// One action of a script line: what a thread other than the control side
// does, or what the server says.
void Act(TFakeBackend &b, const QString &action, std::int64_t atMs)
{
    const QStringList words = action.split(' ', Qt::SkipEmptyParts);
    const QString &verb = words.value(0);
    // An action without a number gives 0. For "quiet", ms are multiplied by the sample rate before
    // the division by 1000, so at most a fraction of a frame is lost.
    const std::int64_t n = words.value(1).toLongLong();
    // Nothing happens but time: the caller's Step is the whole point of the line.
    if (verb == "step")
        ;
    else if (verb == "connected")
        b.Policy().Connected();
    else if (verb == "filled")
        b.Policy().Filled();
    else if (verb == "tone")
        b.Post(523, AtNs(atMs));
    else if (verb == "played") // the audio side took what was queued
        while (!b.Queue().Empty())
            b.Queue().Pop();
    else if (verb == "quiet") // ms of silence, as the audio side counts it
        b.Policy().Quiet(n * tone_backend::SampleRate / 1000);
    else if (verb == "expect")
        b.ExpectNotes(true);
    else if (verb == "done")
        b.ExpectNotes(false);
    else if (verb == "away")
        b.SetAttended(false);
    else if (verb == "back")
        b.SetAttended(true);
    else if (verb == "lost")
        b.Policy().ServerLost("gone");
    else if (verb == "streamlost")
        b.Policy().StreamLost();
    else if (verb == "stall")
        b.Policy().Stalled();
    else if (verb == "refuse")
        b.ConnectAnswer = TFakeBackend::TAnswer::Refused;
    else if (verb == "accept")
        b.ConnectAnswer = TFakeBackend::TAnswer::Later;
    else if (verb == "tone-at-let-go")
        b.AtLetGo = [&b, atMs] { b.Post(587, AtNs(atMs)); };
    else if (verb == "expect-at-let-go")
        b.AtLetGo = [&b] { b.ExpectNotes(true); };
    else
        QFAIL(qPrintable("unknown action " + action));
}

// Lines "AT ACTION, ... -> CALL, ... [@WAKE] [| STATE]": at AT ms the
// actions happen, then the control side steps; it must have made exactly
// these calls, ask to be stepped again at WAKE ms (none if not given), and
// be in STATE (if given). A start-up of three lines leads most scripts.
const char *const Up = "0 step -> connect | Connecting\n"
                       "5 connected -> start | Starting\n"
                       "20 filled -> | Streaming\n";

} // namespace

void TstStreamPolicy::followsTheScript_data()
{
    QTest::addColumn<QString>("script");

    QTest::newRow("start-up: connect, a stream at once, open once filled") << QString(Up);
    // The hold is measured by the silence reported, not by the clock: 59969 ms keeps the stream,
    // 60000 ms ends it. The server connection outlives the stream, so the next tone needs "start"
    // but no "connect".
    QTest::newRow("the hold in a game") << QString(Up) + "30 expect ->\n"
                                                         "59999 quiet 59969 -> | Streaming\n"
                                                         "60030 quiet 60000 -> let go | Idle\n"
                                                         "60100 tone -> wake, start | Starting\n";
    QTest::newRow("free play at hand: 30 s") << QString(Up) + "29999 quiet 29979 -> | Streaming\n"
                                                              "30020 quiet 30000 -> let go | Idle\n";
    QTest::newRow("unattended: 5 s") << QString(Up) + "30 away ->\n"
                                                      "5000 quiet 4999 -> | Streaming\n"
                                                      "5001 quiet 5000 -> let go | Idle\n";
    // Being away cuts the hold to 5 s, and the silence already counted is held against it: 19990
    // ms is past 5000, so the stream goes at once.
    QTest::newRow("nobody at hand any more after 20 s of silence") << QString(Up) + "20000 quiet 19980 -> | Streaming\n"
                                                                                    "20010 away, quiet 19990 -> let go\n";
    // The same with the game's hold falling back to 30 s: 39980 ms is already past it.
    QTest::newRow("game over after 40 s of silence") << QString(Up) + "30 expect ->\n"
                                                                      "40000 quiet 39970 -> | Streaming\n"
                                                                      "40010 done, quiet 39980 -> let go | Idle\n";
    // The silence reaches 30 s before the game is announced, but both come before the step, which
    // must judge by the new 60 s hold.
    QTest::newRow("a game begins while the silence is judged") << QString(Up) + "30000 quiet 30000, expect -> | Streaming\n"
                                                                                "30010 quiet 30010 -> | Streaming\n"
                                                                                "60000 quiet 60000 -> let go | Idle\n";
    // The hook fires in the middle of Step, after the decision to let go. The new wish must be met
    // in that same step, or the game would begin with no stream.
    QTest::newRow("a game begins as the stream is let go")
        << QString(Up) + "30000 expect-at-let-go, quiet 30000 -> let go, wake, start | Starting\n";
    // Expecting notes is enough to start an idle stream; no tone has been posted yet.
    QTest::newRow("a game begins after the stream was let go")
        << QString(Up) + "30000 quiet 30000 -> let go | Idle\n"
                         "40000 expect -> wake, start | Starting\n"
                         "40005 filled -> | Streaming\n";
    // A queued tone outweighs 30 s of silence. Once it is played the count begins again from 0, so
    // the stream goes at 30001 + 30000 = 60001.
    QTest::newRow("a tone waits: the stream holds on") << QString(Up) + "30000 tone, quiet 30000 -> | Streaming\n"
                                                                        "30001 played, quiet 0 ->\n"
                                                                        "60001 quiet 30000 -> let go | Idle\n";
    QTest::newRow("a tone comes as the stream is let go")
        << QString(Up) + "30000 tone-at-let-go, quiet 30000 -> let go, wake, start | Starting\n";
    // Both tones land in an empty queue, and still no wake: a running stream finds them by itself.
    QTest::newRow("tones while streaming wake nobody") << QString(Up) + "100 tone ->\n"
                                                                        "101 played, tone -> | Streaming\n";
    QTest::newRow("a tone while starting plays on that stream") << "0 step -> connect\n"
                                                                   "5 connected -> start | Starting\n"
                                                                   "6 tone -> | Starting\n"
                                                                   "20 filled -> | Streaming\n";
    // The wake must not lead to a second connect while the first is unanswered.
    QTest::newRow("a tone before the server answers") << "0 step -> connect | Connecting\n"
                                                         "3 tone -> wake | Connecting\n"
                                                         "5 connected -> start | Starting\n";
    // The gate is one second from the loss: 2000 + 1000 = 3000. The tone at 2500 is remembered, so
    // the step at 3000 connects without a new one.
    QTest::newRow("a lost server and the retry") << QString(Up) + "2000 lost -> drop | Offline\n"
                                                                  "2500 tone -> wake @3000 | Offline\n"
                                                                  "2999 step -> @3000\n"
                                                                  "3000 step -> connect | Connecting\n"
                                                                  "3005 connected -> start | Starting\n";
    // With nothing asked, Step wants no wake and makes no attempt, even a minute later. The first
    // tone after the gate connects at once.
    QTest::newRow("a lost server is not asked again without tones") << QString(Up) + "2000 lost -> drop | Offline\n"
                                                                                     "60000 step -> | Offline\n"
                                                                                     "60001 tone -> wake, connect\n";
    // The late "filled" belongs to the stream that was dropped and must not bring the policy out
    // of Offline.
    QTest::newRow("a server lost while starting") << "0 step -> connect\n"
                                                     "5 connected -> start | Starting\n"
                                                     "6 lost -> drop | Offline\n"
                                                     "20 filled -> | Offline\n";
    // A failed retry sets the gate anew: refused at 0 and again at 1000, so the tone at 1200 waits
    // until 2000. More tones inside a gate do not move it.
    QTest::newRow("no server: asked at most once a second while tones come")
        << "0 refuse -> connect, drop | Offline\n"
           "100 tone -> wake @1000\n"
           "600 tone -> wake @1000\n"
           "1000 step -> connect, drop\n"
           "1200 tone -> wake @2000\n"
           "2000 accept -> connect | Connecting\n"
           "2003 connected -> start\n";
    // Losing the stream alone keeps the server, hence Idle and a later "start" without "connect";
    // the one-second gate still applies.
    QTest::newRow("a lost stream is started again after the gate") << QString(Up) + "1000 streamlost -> let go | Idle\n"
                                                                                    "1200 tone -> wake @2000 | Idle\n"
                                                                                    "2000 step -> start | Starting\n";
    // Unlike a lost stream, a stall waits for neither the gate nor a tone.
    QTest::newRow("a stall: a fresh stream at once") << QString(Up) + "500 stall -> let go, start | Starting\n"
                                                                      "505 filled -> | Streaming\n";
}

void TstStreamPolicy::followsTheScript()
{
    QFETCH(QString, script);
    // A new backend for each row, so no state, queued tone or pending hook carries over.
    TFakeBackend backend;
    TStderrCapture silenceLines; // the loss's own line, judged elsewhere
    for (const QString &line : script.split('\n', Qt::SkipEmptyParts)) {
        // For "2500 tone -> wake @3000 | Offline" the parts become time 2500, action "tone", calls
        // "wake", wake "3000" and state "Offline".
        const QString todo = line.section("->", 0, 0).trimmed();
        const QString want = line.section("->", 1).trimmed();
        const std::int64_t atMs = todo.section(' ', 0, 0).toLongLong();
        for (const QString &action : todo.section(' ', 1).split(',', Qt::SkipEmptyParts))
            Act(backend, action.trimmed(), atMs);
        // One step for the whole line, after its actions in the order written; several actions
        // thus reach the policy as if they had come between two steps.
        const std::int64_t wakeNs = backend.Policy().Step(AtNs(atMs));

        QString calls = want.section('|', 0, 0).trimmed();
        const QString state = want.section('|', 1).trimmed();
        QString wake;
        // A line without "@" leaves the wake empty, and then Step must return 0: an unexpected
        // wake fails the row too.
        if (const int at = calls.indexOf('@'); at >= 0) {
            wake = calls.mid(at + 1).trimmed();
            calls = calls.left(at).trimmed();
        }
        QString got = backend.Calls.join(", ");
        backend.Calls.clear();
        QString gotWake = wakeNs == 0 ? QString() : QString::number((wakeNs - OriginNs) / 1'000'000);
        QVERIFY2(got == calls, qPrintable(QString("%1: called '%2'").arg(line, got)));
        QVERIFY2(gotWake == wake, qPrintable(QString("%1: asks to step at '%2'").arg(line, gotWake)));
        if (!state.isEmpty())
            QVERIFY2(state == StateName(backend.Policy().State()),
                     qPrintable(QString("%1: in %2").arg(line, StateName(backend.Policy().State()))));

        // What the device reports follows the state.
        const TToneDevice::TStats stats = backend.Stats();
        const TStreamPolicy::TState now = backend.Policy().State();
        // Streaming is reported from Starting on, before the stream is filled. Open is held to
        // false in Offline and to true in Streaming; in the other states it is not judged.
        QCOMPARE(stats.Streaming, now == TStreamPolicy::TState::Starting || now == TStreamPolicy::TState::Streaming);
        if (now == TStreamPolicy::TState::Offline)
            QVERIFY2(!stats.Open, qPrintable(line));
        if (now == TStreamPolicy::TState::Streaming)
            QVERIFY2(stats.Open, qPrintable(line));
    }
}

// One line when sound stops, whether it never came or went away; not again
// until sound was back.
void TstStreamPolicy::saysTheLossOnceUntilSoundIsBack()
{
    TStderrCapture err;
    TFakeBackend backend;
    TStreamPolicy &policy = backend.Policy();
    // The first refusal is the one that speaks. The tone at 10 ms brings about a second attempt at
    // 1000, once the gate is past, and that refusal must stay silent.
    backend.ConnectAnswer = TFakeBackend::TAnswer::Refused;
    policy.Step(AtNs(0));
    backend.Post(523, AtNs(10));
    policy.Step(AtNs(1000));
    backend.ConnectAnswer = TFakeBackend::TAnswer::Later;
    // The refusal at 1000 closes the gate until 2000, so this tone is answered by the connect in
    // the step at 2000.
    backend.Post(523, AtNs(1500));
    policy.Step(AtNs(2000));
    policy.Connected();
    policy.Step(AtNs(2005));
    policy.Filled();
    policy.Step(AtNs(2020));
    // Sound is back from here on, which is what entitles the next loss to a line of its own.
    QVERIFY(backend.Stats().Open);
    QCOMPARE(backend.Stats().StreamsOpened, 1);
    policy.ServerLost("gone");
    policy.ServerLost("also gone"); // the same loss, told twice
    policy.Step(AtNs(3000));
    QVERIFY(!backend.Stats().Open);
    const QStringList lines = err.Release().split('\n', Qt::SkipEmptyParts);
    // One line for the refusals and one for the loss; a third would mean that the retry or the
    // repeated news had spoken.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].contains("no sound (refused)"), qPrintable(lines[0]));
    QVERIFY2(lines[1].contains("went away"), qPrintable(lines[1]));
}

// No display is needed, as this main sets up a QCoreApplication. The moc include below is there
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstStreamPolicy)
#include "tst_stream_policy.moc"
