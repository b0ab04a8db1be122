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
    RecordingToneSink sink;
    ToneSink *before = SetToneSink(&sink);
    StartTone(523);
    StartTone(0); // nothing at all: the tone sounds on
    StartTone(1319);
    ExpectNotes(true); // no sound of its own
    StopTone();
    StopTone();
    QVERIFY(sink.expecting);
    ExpectNotes(false);
    QVERIFY(!sink.expecting);
    QCOMPARE(SetToneSink(before), &sink);

    const std::vector<std::uint16_t> expected = {523, 1319, 0, 0};
    std::vector<std::uint16_t> asked;
    for (const auto &e : sink.events)
        asked.push_back(e.hz);
    QCOMPARE(asked, expected);
    for (std::size_t i = 1; i < sink.events.size(); ++i)
        QVERIFY(sink.events[i - 1].at <= sink.events[i].at);
}

void TestSndlib::withoutSinkIsHarmless()
{
    ToneSink *before = SetToneSink(nullptr);
    StartTone(440);
    ExpectNotes(true);
    StopTone();
    SetToneSink(before);
}

QTEST_APPLESS_MAIN(TestSndlib)
#include "tst_sndlib.moc"
