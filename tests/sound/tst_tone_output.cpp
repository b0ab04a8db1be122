#include "sound/recording_tone_sink.h"
#include "sound/tone_output.h"

#include <QtTest>

class TstToneOutput : public QObject {
    Q_OBJECT
private slots:
    void routesToTheSink();
    void withoutSinkIsHarmless();
    void stampPlacesTonesWhileItLives();
};

namespace {
// Remembers the stamp of each tone: -1 for one placed now.
struct TStampSink : TRecordingToneSink {
    void StartTone(std::uint16_t hz) override { Note(hz, -1); }
    void StopTone() override { Note(0, -1); }
    void StartToneAt(std::uint16_t hz, std::int64_t atNs) override { Note(hz, atNs); }
    void StopToneAt(std::int64_t atNs) override { Note(0, atNs); }
    void Note(std::uint16_t hz, std::int64_t atNs)
    {
        TRecordingToneSink::StartTone(hz);
        Stamps.push_back(atNs);
    }
    std::vector<std::int64_t> Stamps;
};
} // namespace

void TstToneOutput::routesToTheSink()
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

    const std::vector<std::uint16_t> expected = {523, 1319, 0, 0};
    std::vector<std::uint16_t> asked;
    for (const auto &e : sink.Events)
        asked.push_back(e.Hz);
    QCOMPARE(asked, expected);
    for (std::size_t i = 1; i < sink.Events.size(); ++i)
        QVERIFY(sink.Events[i - 1].At <= sink.Events[i].At);
}

void TstToneOutput::withoutSinkIsHarmless()
{
    TToneOutput tones;
    tones.StartTone(440);
    tones.ExpectNotes(true);
    tones.StopTone();
}

// Two outputs on one sink, as the window and a second one would be: a stamp
// on one places only its tones, an inner stamp gives way to the outer one
// again, and none is left behind.
void TstToneOutput::stampPlacesTonesWhileItLives()
{
    TStampSink sink;
    TToneOutput tones(&sink);
    TToneOutput other(&sink);
    tones.StartTone(440);
    {
        TToneStamp stamp(tones, 1000);
        tones.StartTone(523);
        other.StartTone(587); // not stamped: another output
        {
            TToneStamp inner(tones, 2000);
            tones.StopTone();
            tones.StartTone(0); // still nothing at all
        }
        tones.StopTone();
    }
    tones.StartTone(659);

    const std::vector<std::int64_t> stamps = {-1, 1000, -1, 2000, 1000, -1};
    QCOMPARE(sink.Stamps, stamps);
    const std::vector<std::uint16_t> expected = {440, 523, 587, 0, 0, 659};
    std::vector<std::uint16_t> asked;
    for (const auto &e : sink.Events)
        asked.push_back(e.Hz);
    QCOMPARE(asked, expected);
}

QTEST_APPLESS_MAIN(TstToneOutput)
#include "tst_tone_output.moc"
