/*
 * Drives TToneOutput with a recording sink and then with none, and checks which calls leave an
 * event behind.
 */
#include "sound/recording_tone_sink.h"
#include "sound/sndlib.h"

#include <QtTest>

class TestSndlib : public QObject {
    Q_OBJECT
private slots:
    void routesToTheSink();
    void withoutSinkIsHarmless();
};

void TestSndlib::routesToTheSink()
{
    TRecordingToneSink sink;
    TToneOutput tones(&sink);
    tones.StartTone(523);
    tones.StartTone(0); // nothing at all: the tone sounds on
    tones.StartTone(1319);
    tones.ExpectNotes(true); // no sound of its own
    tones.StopTone();
    tones.StopTone();
    QVERIFY(sink.Expecting);
    tones.ExpectNotes(false);
    QVERIFY(!sink.Expecting);

    // Both stops leave a 0, the second one too, while StartTone(0) and ExpectNotes leave no event.
    const std::vector<std::uint16_t> expected = {523, 1319, 0, 0};
    std::vector<std::uint16_t> asked;
    for (const auto &e : sink.Events)
        asked.push_back(e.Hz);
    QCOMPARE(asked, expected);
    // Equal times pass, since two calls may fall within one step of the clock.
    for (std::size_t i = 1; i < sink.Events.size(); ++i)
        QVERIFY(sink.Events[i - 1].At <= sink.Events[i].At);
}

void TestSndlib::withoutSinkIsHarmless()
{
    // Nothing is compared here: the test passes if the calls return.
    TToneOutput tones;
    tones.StartTone(440);
    tones.ExpectNotes(true);
    tones.StopTone();
}

QTEST_APPLESS_MAIN(TestSndlib)
#include "tst_sndlib.moc"
