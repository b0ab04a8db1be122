/*
 * Turns made-up singing into sound and checks which keys it presses. Most tests render a list of
 * segments, feed it to a tracker in 10 ms blocks, each stamped with a time worked out from its
 * frame position, and then take out the presses to compare them in order. In the tracker tests
 * time comes from those stamps and not from a clock, so a press's times and the spans given to the
 * tone gate all count from the first sample. Pitch folding and the gate's limits are tested on
 * bare numbers. The last test sends the sound through a worker, with one thread pushing and
 * another waiting on a descriptor.
 */
#include "listen/own_tone_gate.h"
#include "listen/sung_note_tracker.h"
#include "listen/sung_note_worker.h"
#include "listen/sung_pitch_key.h"
#include "sung_signal.h"

#include <QTest>

#include <poll.h>

#include <thread>

using namespace SungSignal;

namespace {
constexpr unsigned Rate = 48000;

TSegment Tone(int key, int ms = 350, int octaves = 0) { return {TKind::Tone, KeyHz(key, octaves), ms}; }
TSegment Voice(int key, int ms = 350, int octaves = 0) { return {TKind::Voice, KeyHz(key, octaves), ms}; }
TSegment Pause(int ms = 150) { return {TKind::Silence, 0.0, ms}; }

// Multiplies before dividing, so that fractions of a second survive: frame 480 gives
// 480'000'000'000 / 48'000 = 10'000'000 ns. The 64-bit product has room for about 53 hours of
// sound.
std::int64_t Ns(std::size_t frame) { return std::int64_t(frame) * 1'000'000'000 / Rate; }
} // namespace

using TSegments = std::vector<TSegment>;
// Qt Test stores table cells by their meta type, so a column of segments needs this declaration,
// made outside any namespace.
Q_DECLARE_METATYPE(TSegments)

class TstSungNotes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pitchToKey_data();
    void pitchToKey();
    void sungInput_data();
    void sungInput();
    void ownTonesPressNothing_data();
    void ownTonesPressNothing();
    void ownToneGate();
    void workerHandsOverPresses();
};

void TstSungNotes::initTestCase()
{
    // When initTestCase fails, Qt Test runs none of the other tests, so a tracker that cannot be
    // set up is reported once, with its own message, and not as wrong keys in row after row.
    TSungNoteTracker tracker(Rate, nullptr);
    QVERIFY2(tracker.Error().empty(), tracker.Error().c_str());
}

void TstSungNotes::pitchToKey_data()
{
    QTest::addColumn<double>("hz");
    // 0 stands for no key. Keys 1 to 10 are the white notes from C5 to E6, so C, D and E have two
    // keys each and F, G, A and B one.
    QTest::addColumn<int>("key");

    QTest::newRow("C5 is key 1") << KeyHz(1) << 1;
    QTest::newRow("E6 is key 10") << KeyHz(10) << 10;
    QTest::newRow("49 cents sharp") << KeyHz(3, 0, 49) << 3;
    QTest::newRow("49 cents flat") << KeyHz(3, 0, -49) << 3;
    // The nearest semitone decides, not the nearest white note: E plus 60 cents is 40 below F, key
    // 4, while C plus 60 cents is 40 below C sharp and gives 0.
    QTest::newRow("E sharp by 60 cents is F") << KeyHz(3, 0, 60) << 4;
    QTest::newRow("C sharp by 60 cents is C sharp: no key") << KeyHz(1, 0, 60) << 0;
    QTest::newRow("A an octave down") << KeyHz(6, -1) << 6;
    QTest::newRow("D two octaves down") << KeyHz(2, -2) << 2;
    // KeyHz(9, -1) is the very pitch of key 2, so the octave it was derived from leaves no trace
    // in the result.
    QTest::newRow("D6 an octave down folds to D5") << KeyHz(9, -1) << 2;
    // The top key is E6, so F6 has no key of its own and moves down an octave to key 4.
    QTest::newRow("F6 above the top folds to F5") << KeyHz(4, 1) << 4;
    QTest::newRow("C three octaves up") << KeyHz(1, 3) << 1;
    QTest::newRow("F sharp") << KeyHz(4, 0, 100) << 0;
    QTest::newRow("B flat an octave down") << KeyHz(7, -1, -100) << 0;
    QTest::newRow("no pitch") << 0.0 << 0;
    // NaN compares false with any bound, so a check for too low or too high would let it pass; it
    // still has to end as 0.
    QTest::newRow("not a number") << std::nan("") << 0;
}

void TstSungNotes::pitchToKey()
{
    QFETCH(double, hz);
    QFETCH(int, key);
    QCOMPARE(int(SungPitchKey(hz)), key);
}

// The keys a sung input presses, in order, one press per note, each within
// the note that made it.
void TstSungNotes::sungInput_data()
{
    QTest::addColumn<TSegments>("input");
    QTest::addColumn<QList<int>>("keys");

    // No two neighbours are equal, and the rows without pauses rely on that: one pitch going on
    // without a gap is a held note and presses once.
    const QList<int> melody{1, 3, 5, 2, 7, 4};
    TSegments tones, legato, voice, voiceLegato, octaveDown, twoDown;
    for (int key : melody) {
        tones.insert(tones.end(), {Tone(key), Pause(100)});
        legato.push_back(Tone(key));
        voiceLegato.push_back(Voice(key, 300, -1));
        voice.insert(voice.end(), {Voice(key), Pause(100)});
        octaveDown.insert(octaveDown.end(), {Voice(key, 350, -1), Pause(100)});
        twoDown.insert(twoDown.end(), {Voice(key, 350, -2), Pause(100)});
    }
    QTest::newRow("clean tones") << tones << melody;
    QTest::newRow("clean tones without a pause between") << legato << melody;
    QTest::newRow("voice with harmonics and vibrato") << voice << melody;
    QTest::newRow("an octave down") << octaveDown << melody;
    QTest::newRow("an octave down without a pause between") << voiceLegato << melody;
    QTest::newRow("two octaves down") << twoDown << melody;
    QTest::newRow("the keys of the upper octave")
        << TSegments{Voice(8), Pause(100), Voice(10), Pause(100), Voice(9)} << QList<int>{8, 10, 9};
    // Together with the row at -55 below, this brackets the level gate: a voice at -38 still
    // presses, one at -55 does not.
    QTest::newRow("a quiet voice") << TSegments{{TKind::Voice, KeyHz(5), 400, -38.0}} << QList<int>{5};
    QTest::newRow("a held note") << TSegments{Voice(3, 2500)} << QList<int>{3};
    // Three segments of one pitch with steps of up to 8 in level must stay one note; loudness
    // rising or falling that much is no new onset.
    QTest::newRow("a held note swelling") << TSegments{{TKind::Voice, KeyHz(6), 800, -24.0},
                                                       {TKind::Voice, KeyHz(6), 800, -16.0},
                                                       {TKind::Voice, KeyHz(6), 800, -20.0}}
                                          << QList<int>{6};
    QTest::newRow("one pitch twice, silence between")
        << TSegments{Voice(2, 400), Pause(150), Voice(2, 400)} << QList<int>{2, 2};
    QTest::newRow("one pitch twice, a breath between")
        << TSegments{Voice(4, 400), {TKind::Noise, 0.0, 200, -55.0}, Voice(4, 400)} << QList<int>{4, 4};
    // The counterpart of the swelling note: the pitch never stops here, but 60 ms at -40 is a deep
    // enough dip to make the second 4 a new press.
    QTest::newRow("one pitch twice, a short dip between")
        << TSegments{Voice(4, 400), {TKind::Voice, KeyHz(4), 60, -40.0}, Voice(4, 400)} << QList<int>{4, 4};
    QTest::newRow("white noise") << TSegments{{TKind::Noise, 0.0, 2000, -12.0}} << QList<int>{};
    QTest::newRow("breath noise") << TSegments{{TKind::Noise, 0.0, 2000, -50.0}} << QList<int>{};
    QTest::newRow("silence") << TSegments{Pause(2000)} << QList<int>{};
    QTest::newRow("a voice under the level gate")
        << TSegments{{TKind::Voice, KeyHz(1), 800, -55.0}} << QList<int>{};
    QTest::newRow("black keys' pitches")
        << TSegments{{TKind::Voice, KeyHz(1, 0, 100), 400}, Pause(100), {TKind::Voice, KeyHz(4, -1, 100), 400}, Pause(100), {TKind::Tone, KeyHz(6, 0, -100), 400}}
        << QList<int>{};
    QTest::newRow("a black key between two white ones")
        << TSegments{Voice(1), Pause(100), {TKind::Voice, KeyHz(1, 0, 100), 350}, Pause(100), Voice(2)}
        << QList<int>{1, 2};
    // 40 cents is inside the half semitone of 50 on either side, so both notes keep their keys.
    QTest::newRow("40 cents off either way")
        << TSegments{{TKind::Tone, KeyHz(2, 0, 40), 350}, Pause(100), {TKind::Tone, KeyHz(5, 0, -40), 350}}
        << QList<int>{2, 5};
}

void TstSungNotes::sungInput()
{
    QFETCH(TSegments, input);
    QFETCH(QList<int>, keys);

    const TSignal signal = Render(input, Rate);
    TSungNoteTracker tracker(Rate, nullptr);
    // 10 ms blocks, as a capture stream hands them over.
    constexpr std::size_t Block = Rate / 100;
    for (std::size_t at = 0; at < signal.Samples.size(); at += Block)
        tracker.Feed(signal.Samples.data() + at, std::min(Block, signal.Samples.size() - at), Ns(at));
    // Some silence after, so that the last note is over.
    const std::vector<float> quiet(Rate / 2, 0.0f);
    // Half a second in a single call, stamped to follow on from the last sample, so Feed also gets
    // 24'000 frames at once and not only 480.
    tracker.Feed(quiet.data(), quiet.size(), Ns(signal.Samples.size()));

    QList<int> pressed;
    TSungPress press;
    while (tracker.PopPress(press)) {
        pressed.append(press.Key);
        // The segment the press was heard in began at its onset or before.
        const auto segment = std::upper_bound(signal.Starts.begin(), signal.Starts.end(),
                                              std::size_t(press.HeardNs * Rate / 1'000'000'000));
        // upper_bound finds the first segment starting after the press, so the one before it holds
        // the press. With starts at 0, 350 and 450 ms, a press heard at 400 ms finds 450 and steps
        // back to 350. This check has to come before that step, as nothing precedes begin().
        QVERIFY(segment != signal.Starts.begin());
        const std::int64_t segmentNs = Ns(*(segment - 1));
        QVERIFY2(press.OnsetNs <= press.HeardNs, qPrintable(QString::number(press.OnsetNs)));
        // Measured from the rendered segment's start and not from the tracker's own onset, so an
        // onset reported late cannot hide a slow press.
        QVERIFY2(press.HeardNs - segmentNs < 150'000'000,
                 qPrintable(QString("key %1 heard %2 ms into its segment")
                                .arg(press.Key)
                                .arg((press.HeardNs - segmentNs) / 1e6)));
    }
    QCOMPARE(pressed, keys);
    QCOMPARE(tracker.Dropped(), std::size_t(0));
}

// The game's own tones reach the microphone: while each sounds and for its
// tail they press nothing, and a note the player sings goes on counting.
void TstSungNotes::ownTonesPressNothing_data()
{
    QTest::addColumn<TSegments>("input");
    QTest::addColumn<QList<int>>("ownTones"); // begin, end, ... in ms
    QTest::addColumn<QList<int>>("keys");

    TSegments melody;
    QList<int> spans;
    int at = 300;
    melody.push_back(Pause(at));
    for (int key : {2, 5, 3, 3, 1}) {
        // The square wave the game plays, as the microphone hears it.
        melody.push_back({TKind::Voice, KeyHz(key), 420, -20.0});
        // Keeps the spans in step with the segments: the lead-in of 300 ms gives 300 to 720, then
        // 720 to 1140, and so on to 2400. A changed note length has to change here too.
        spans << at << at + 420;
        at += 420;
    }
    melody.push_back(Pause(1000));
    QTest::newRow("a melody the game plays") << melody << spans << QList<int>{};

    TSegments answered = melody;
    // The shorter pause puts the player's 4 at 2800 ms, 400 ms after the last tone ends. It lasts
    // until 3150, so a tail of 750 ms or more would swallow it.
    answered.back() = Pause(400);
    answered.insert(answered.end(), {Voice(4), Pause(100), Voice(6)});
    QTest::newRow("the melody, then the player's notes after its tail")
        << answered << spans << QList<int>{4, 6};

    // The player sings 1 at 0 ms; the game echoes it from 60 ms for 420 ms.
    QTest::newRow("a held note heard back from the speaker")
        << TSegments{Voice(1, 1200)} << QList<int>{60, 480} << QList<int>{1};
    // 3 begins at 400 ms, inside the span, and sounds until 1300. It is held back while the gate
    // blocks, not forgotten, and presses once the tail is over.
    QTest::newRow("a note begun in the echo and held past its tail")
        << TSegments{Voice(1, 400), Voice(3, 900)} << QList<int>{60, 480} << QList<int>{1, 3};
    // 3 ends at 700 ms, 220 ms after the tone stops, so this row depends on the gate's default
    // tail: without one, 3 would have time to press.
    QTest::newRow("a note begun and ended in the echo")
        << TSegments{Voice(1, 400), Voice(3, 300), Pause(500)} << QList<int>{60, 480} << QList<int>{1};
}

void TstSungNotes::ownTonesPressNothing()
{
    QFETCH(TSegments, input);
    QFETCH(QList<int>, ownTones);
    QFETCH(QList<int>, keys);

    TOwnToneGate gate;
    TSungNoteTracker tracker(Rate, &gate);
    // The spans are in place before any sound is fed. The LL factor matters: 2400 ms is
    // 2'400'000'000 ns, more than a 32-bit int holds.
    for (qsizetype i = 0; i + 1 < ownTones.size(); i += 2)
        QVERIFY(gate.Sounds(ownTones[i] * 1'000'000LL, ownTones[i + 1] * 1'000'000LL));
    const TSignal signal = Render(input, Rate);
    constexpr std::size_t Block = Rate / 100;
    for (std::size_t at = 0; at < signal.Samples.size(); at += Block)
        tracker.Feed(signal.Samples.data() + at, std::min(Block, signal.Samples.size() - at), Ns(at));
    QList<int> pressed;
    TSungPress press;
    while (tracker.PopPress(press))
        pressed.append(press.Key);
    QCOMPARE(pressed, keys);
}

void TstSungNotes::ownToneGate()
{
    // The tail of 100 is in the same unit as the times below. Both edges belong to the span: 1000
    // to 2000 blocks from 1000 up to and including 2100.
    TOwnToneGate gate(100);
    QVERIFY(gate.Sounds(1000, 2000));
    QVERIFY(gate.Sounds(5000, 6000));
    QVERIFY(!gate.Blocks(999));
    QVERIFY(gate.Blocks(1000));
    QVERIFY(gate.Blocks(2100));
    QVERIFY(!gate.Blocks(2101));
    QVERIFY(gate.Blocks(5500));
    QVERIFY(!gate.Blocks(6101));
    // More tones ahead than it keeps apart: the last span covers the rest,
    // deaf between them rather than hearing any.
    for (int i = 0; i < 40; ++i)
        QVERIFY(gate.Sounds(10'000 + i * 1000, 10'500 + i * 1000));
    QVERIFY(!gate.Blocks(9000));
    QVERIFY(gate.Blocks(10'200));
    // Tone 38 and its tail end at 48'600 and tone 39 begins at 49'000, so 48'800 lies in a gap. It
    // blocks because the last span was stretched over the tones that no longer fit; that span ends
    // at 49'500 + 100.
    QVERIFY(gate.Blocks(48'800));
    QVERIFY(!gate.Blocks(49'601));

    // A tone whose end comes later: deaf from its start until its stop and
    // tail; a next tone ends the one before where its stop was lost.
    QVERIFY(gate.Starts(60'000));
    QVERIFY(!gate.Blocks(59'999));
    QVERIFY(gate.Blocks(60'000));
    // Far past any planned length, yet still blocked: an open tone has no time limit of its own.
    QVERIFY(gate.Blocks(1'000'000));
    QVERIFY(gate.Stops(1'000'500));
    QVERIFY(gate.Blocks(1'000'600));
    QVERIFY(!gate.Blocks(1'000'601));
    QVERIFY(gate.Starts(2'000'000));
    QVERIFY(gate.Starts(2'001'000)); // the first one's stop never came
    QVERIFY(gate.Stops(2'001'500));
    // The stop closes the second tone, and nothing of the first stays open behind it.
    QVERIFY(gate.Blocks(2'001'600));
    QVERIFY(!gate.Blocks(2'001'601));
}

// The capture thread pushes blocks, the worker tracks them, the consumer
// wakes on the descriptor and takes the presses: all of them, in order.
void TstSungNotes::workerHandsOverPresses()
{
    TSungNoteWorker worker(Rate, nullptr);
    QVERIFY2(worker.Error().empty(), worker.Error().c_str());
    // One frame over the limit has to be refused whole.
    const std::vector<float> tooMany(TSungNoteWorker::BlockFrames + 1, 0.0f);
    QVERIFY(!worker.Push(tooMany.data(), tooMany.size(), 0));

    // 1 comes twice with another key between, so presses handed over out of order or merged would
    // show in the comparison.
    const QList<int> keys{3, 1, 4, 1, 5};
    TSegments input;
    for (int key : keys)
        input.insert(input.end(), {Voice(key, 300, -1), Pause(120)});
    const TSignal signal = Render(input, Rate);
    // The thread uses worker and signal by reference, so it must be joined before they go. No
    // QVERIFY may stand between here and the join: a failing one returns, and destroying a
    // joinable std::thread ends the program.
    std::thread capture([&] {
        constexpr std::size_t Block = Rate / 100;
        // Push answers false both for a full queue and for a block over BlockFrames, so Block must
        // stay within that limit or the retry below would never end.
        for (std::size_t at = 0; at < signal.Samples.size(); at += Block) {
            // Faster than a sound server hands them over: wait when full.
            while (!worker.Push(signal.Samples.data() + at, std::min(Block, signal.Samples.size() - at), Ns(at)))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    QList<int> pressed;
    int wakes = 0;
    QElapsedTimer waited;
    waited.start();
    while (pressed.size() < keys.size() && waited.elapsed() < 20000) {
        pollfd wake{worker.WakeFd(), POLLIN, 0};
        // Counts only real wake-ups. After a timeout of 100 ms the presses are taken all the same,
        // so a descriptor that never signals shows up in this count and not in the keys.
        wakes += ::poll(&wake, 1, 100) > 0;
        TSungPress press;
        while (worker.PopPress(press))
            pressed.append(press.Key);
    }
    capture.join();
    QCOMPARE(pressed, keys);
    QVERIFY(wakes > 0);
}

QTEST_GUILESS_MAIN(TstSungNotes)
#include "tst_sung_notes.moc"
