#include "sound/piano_loader.h"
#include "sound/timer_pitch.h"
#include "sound/tone_scheduler.h"
#include "voice_analysis.h"

#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int Rate = 48000;
constexpr std::int64_t Ms = 1'000'000;
constexpr const char *SmallSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// What the scheduler rendered with the square voice before there were
// others, for the melody of squareFingerprint: FNV-1a over the samples' bits.
constexpr std::uint64_t SquareBefore = 0x2204b212fbfd2551ull;

// The same melody through a scheduler: buffers of varying sizes, notes back
// to back on one key, a pitch change without a stop, a stop and a late note.
std::uint64_t squareFingerprint(TVoiceChoice *choice)
{
    TToneEventQueue queue;
    TToneScheduler scheduler(queue, Rate, 400);
    const std::int64_t origin = 1000 * Ms;
    const std::pair<int, int> events[] = {{0, 523}, {120, 0}, {120, 523}, {240, 0}, {260, 880}, {300, 659}, {345, 1319}, {400, 0}, {600, 1175}, {680, 0}};
    for (const auto &[ms, hz] : events)
        queue.Push({origin + ms * Ms, std::uint16_t(hz)});
    const std::size_t sizes[] = {256, 128, 1024, 77, 512, 300};
    std::vector<float> out;
    for (int c = 0; out.size() < 48000; ++c) {
        const std::size_t at = out.size(), n = sizes[c % 6];
        out.resize(at + n);
        scheduler.Render(out.data() + at, n, origin, origin + std::int64_t(double(at) * 1e9 / 48000) - 5 * Ms, choice);
    }
    std::uint64_t hash = 1469598103934665603ull;
    for (float v : out) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        hash = (hash ^ bits) * 1099511628211ull;
    }
    return hash;
}

// A voice as the device sets it up: the choice, and the piano it offers.
struct Voice {
    TVoiceChoice choice;
    std::unique_ptr<TPianoVoice> piano;

    // False when the piano's library or SoundFont is not installed.
    bool set(TVoiceKind kind, int volume = 100)
    {
        choice.SetKind(kind);
        choice.SetVolume(volume);
        if (kind != TVoiceKind::Piano)
            return true;
        TLoadProgress progress;
        TPianoLoad load = LoadPiano(SmallSoundFont, Rate, progress);
        if (!load.Piano)
            qWarning("no piano: %s", load.Reason.c_str());
        piano = std::move(load.Piano);
        choice.OfferPiano(piano.get());
        return piano != nullptr;
    }
};

struct Note {
    int startMs, stopMs; // stopMs < 0: held
    std::uint16_t hz;
};

// Renders `notes` through a scheduler in the voice, in 256-frame buffers
// as a server asks for them; `between` runs before each buffer, given its
// first frame. Events are at hand `roomFrames` before their frames.
std::vector<float> play(TVoiceChoice &choice, const std::vector<Note> &notes, int totalMs,
                        const std::function<void(std::size_t)> &between = {}, int roomFrames = TToneScheduler::AllTheRoom)
{
    TToneEventQueue queue;
    TToneScheduler scheduler(queue, Rate, 0, true, roomFrames);
    const std::int64_t origin = 1000 * Ms;
    for (const Note &n : notes) {
        queue.Push({origin + n.startMs * Ms, n.hz});
        if (n.stopMs >= 0)
            queue.Push({origin + n.stopMs * Ms, 0});
    }
    std::vector<float> out(std::size_t(totalMs) * Rate / 1000);
    for (std::size_t at = 0; at < out.size(); at += 256) {
        if (between)
            between(at);
        const std::size_t n = std::min<std::size_t>(256, out.size() - at);
        scheduler.Render(out.data() + at, n, origin, origin + std::int64_t(double(at) * 1e9 / Rate), &choice);
    }
    return out;
}

std::size_t frame(double ms) { return std::size_t(ms * Rate / 1000); }

void voiceRows()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("square") << int(TVoiceKind::Square);
    QTest::newRow("soft") << int(TVoiceKind::Soft);
    QTest::newRow("piano") << int(TVoiceKind::Piano);
}

#define SET_VOICE(voice, kind, ...)                                         \
    do {                                                                    \
        if (!(voice).set(kind __VA_OPT__(, ) __VA_ARGS__))                  \
            QSKIP("FluidSynth or the TimGM6mb SoundFont is not installed"); \
    } while (false)

} // namespace

class TstToneVoices : public QObject {
    Q_OBJECT
private slots:
    void squareAsBefore_data();
    void squareAsBefore();
    void pitches_data();
    void pitches();
    void onsetsAndReleases_data();
    void onsetsAndReleases();
    void volumeHalvesTheAmplitude_data() { voiceRows(); }
    void volumeHalvesTheAmplitude();
    void volumeChangeGlides_data() { voiceRows(); }
    void volumeChangeGlides();
    void voiceTakenUpAtTheNextNote();
    void pianoHeardOnItsFrame_data();
    void pianoHeardOnItsFrame();
};

void TstToneVoices::squareAsBefore_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("withChoice");
    QTest::newRow("nothing chosen") << 0 << false;
    QTest::newRow("square, full volume") << int(TVoiceKind::Square) << true;
    // until a piano is ready, the square voice plays instead
    QTest::newRow("piano, none loaded yet") << int(TVoiceKind::Piano) << true;
}

void TstToneVoices::squareAsBefore()
{
    QFETCH(int, kind);
    QFETCH(bool, withChoice);
    TVoiceChoice choice;
    choice.SetKind(TVoiceKind(kind));
    QCOMPARE(squareFingerprint(withChoice ? &choice : nullptr), SquareBefore);
}

void TstToneVoices::pitches_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("hz");
    for (const auto &[name, kind] : {std::pair{"soft", TVoiceKind::Soft}, std::pair{"piano", TVoiceKind::Piano}})
        for (int hz : {523, 784, 1319})
            QTest::addRow("%s %d Hz", name, hz) << int(kind) << hz;
}

void TstToneVoices::pitches()
{
    QFETCH(int, kind);
    QFETCH(int, hz);
    Voice v;
    SET_VOICE(v, TVoiceKind(kind));
    const std::vector<float> x = play(v.choice, {{0, 500, std::uint16_t(hz)}}, 500);
    const double pitch = TimerPitch(std::uint16_t(hz));
    // The soft voice plays the timer's pitch; the piano strikes the key nearest it.
    const bool piano = TVoiceKind(kind) == TVoiceKind::Piano;
    const double expected = piano ? voice::keyHz(TPianoVoice::KeyFor(pitch)) : pitch;
    const double tolerance = piano ? 0.01 : 0.0005; // a SoundFont's samples are tuned to a few cents
    const double measured = voice::peakHz(x, frame(50), frame(400), Rate, expected * 0.8, expected * 1.25);
    QVERIFY2(std::fabs(measured - expected) <= tolerance * expected,
             qPrintable(QString("measured %1 Hz, expected %2 Hz").arg(measured, 0, 'f', 2).arg(expected, 0, 'f', 2)));
    const float peak = *std::max_element(x.begin(), x.end());
    QVERIFY2(peak > 0.1f && peak < 0.5f, qPrintable(QString("peak %1").arg(peak)));
}

void TstToneVoices::onsetsAndReleases_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("onsetsMs");
    // The square voice's two notes of one key back to back are one unbroken
    // tone; a struck voice is heard striking the second.
    QTest::newRow("square") << int(TVoiceKind::Square) << QList<int>{0, 450};
    QTest::newRow("soft") << int(TVoiceKind::Soft) << QList<int>{0, 200, 450};
    QTest::newRow("piano") << int(TVoiceKind::Piano) << QList<int>{0, 200, 450};
}

void TstToneVoices::onsetsAndReleases()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, onsetsMs);
    Voice stopped, held;
    SET_VOICE(stopped, TVoiceKind(kind));
    SET_VOICE(held, TVoiceKind(kind));
    const std::vector<Note> melody = {{0, 200, 523}, {200, 400, 523}, {450, 600, 784}};
    const std::vector<float> x = play(stopped.choice, melody, 800);
    std::vector<Note> holding = melody;
    holding.back().stopMs = -1;
    const std::vector<float> y = play(held.choice, holding, 800);

    const std::vector<std::size_t> heard = voice::onsets(x);
    QString list;
    for (std::size_t f : heard)
        list += QString(" %1").arg(double(f) * 1000 / Rate, 0, 'f', 1);
    QVERIFY2(heard.size() == std::size_t(onsetsMs.size()), qPrintable("onsets at" + list + " ms"));
    for (qsizetype k = 0; k < onsetsMs.size(); ++k) {
        // a struck note starts with the last one's fall (5 ms for the soft voice)
        const double at = double(heard[std::size_t(k)]) * 1000 / Rate;
        QVERIFY2(at >= onsetsMs[k] - 2 && at <= onsetsMs[k] + 10, qPrintable("onsets at" + list + " ms"));
    }
    // Each note sounds its length...
    const std::vector<float> env = voice::envelope(x);
    const float top = *std::max_element(env.begin(), env.end());
    for (const Note &n : melody)
        for (double ms = n.startMs + 10; ms < n.stopMs - 4; ms += 2)
            QVERIFY2(env[frame(ms) / voice::BlockFrames] > 0.1f * top, qPrintable(QString("a dip at %1 ms").arg(ms)));
    // ...and is released at its end: 50 ms after it, well below the same
    // note held on.
    const double after = voice::rms(x, frame(650), frame(700)), on = voice::rms(y, frame(650), frame(700));
    QVERIFY2(after < 0.5 * on, qPrintable(QString("%1 released, %2 held").arg(after).arg(on)));
}

void TstToneVoices::volumeHalvesTheAmplitude()
{
    QFETCH(int, kind);
    Voice full, half;
    SET_VOICE(full, TVoiceKind(kind), 100);
    SET_VOICE(half, TVoiceKind(kind), 50);
    const std::vector<Note> melody = {{0, 300, 659}};
    const std::vector<float> x = play(full.choice, melody, 300), y = play(half.choice, melody, 300);
    const double db = 20.0 * std::log10(voice::rms(y, frame(30), frame(290)) / voice::rms(x, frame(30), frame(290)));
    QVERIFY2(std::fabs(db + 6.02) <= 0.5, qPrintable(QString("%1 dB").arg(db, 0, 'f', 2)));
}

void TstToneVoices::volumeChangeGlides()
{
    QFETCH(int, kind);
    Voice full, changed;
    SET_VOICE(full, TVoiceKind(kind));
    SET_VOICE(changed, TVoiceKind(kind));
    const std::vector<Note> melody = {{0, 400, 880}};
    const std::size_t change = 38 * 256; // a buffer's first frame, 203 ms in
    const std::vector<float> x = play(full.choice, melody, 400);
    const std::vector<float> y = play(changed.choice, melody, 400, [&](std::size_t at) {
        if (at == change)
            changed.choice.SetVolume(25);
    });
    // The gain from one sample to the next, where it can be read: no step.
    const int ramp = int(std::lround(TToneVoices::VolumeRampSeconds * Rate));
    double last = 1.0;
    std::size_t lastAt = 0, reached = 0;
    for (std::size_t i = frame(20); i < x.size(); ++i) {
        if (std::fabs(x[i]) < 0.01f)
            continue;
        const double gain = y[i] / x[i];
        if (i < change)
            QVERIFY2(gain == 1.0, qPrintable(QString("gain %1 at frame %2, before the change").arg(gain).arg(i)));
        QVERIFY2(std::fabs(gain - last) <= 0.75 * double(i - lastAt) / ramp + 1e-4,
                 qPrintable(QString("gain %1 to %2 from frame %3 to %4").arg(last).arg(gain).arg(lastAt).arg(i)));
        if (!reached && std::fabs(gain - 0.25) < 1e-4)
            reached = i;
        last = gain;
        lastAt = i;
    }
    QVERIFY2(reached > change && reached <= change + std::size_t(ramp) + 100, qPrintable(QString("quarter volume at frame %1").arg(reached)));
}

void TstToneVoices::voiceTakenUpAtTheNextNote()
{
    // A note keeps the voice it started in; the next starts in the new one.
    TVoiceChoice square, switched;
    const std::vector<Note> melody = {{0, 300, 523}, {300, 500, 659}};
    const std::vector<float> x = play(square, melody, 500);
    const std::vector<float> y = play(switched, melody, 500, [&](std::size_t at) {
        if (at == frame(100) / 256 * 256)
            switched.SetKind(TVoiceKind::Soft);
    });
    QVERIFY(std::equal(x.begin(), x.begin() + std::ptrdiff_t(frame(300)), y.begin()));
    // Past the square voice's stop ramp, only the soft voice sounds: a
    // sine's steps are far smaller than the square's edges.
    float steepest = 0.0f;
    for (std::size_t i = frame(302); i < frame(495); ++i)
        steepest = std::max(steepest, std::fabs(y[i] - y[i - 1]));
    QVERIFY2(steepest < 0.05f, qPrintable(QString("a step of %1").arg(steepest)));
    QVERIFY(voice::rms(y, frame(320), frame(480)) > 0.1);
}

void TstToneVoices::pianoHeardOnItsFrame_data()
{
    QTest::addColumn<int>("dueMs");
    QTest::addColumn<bool>("ringing");
    QTest::addColumn<int>("roomFrames");
    // 48 frames a ms puts the four starts at each quarter of FluidSynth's
    // 64-frame block. A note before them leaves the piano rendering, with a
    // block under way: rung out by the first rows' starts, ringing at the
    // others'.
    for (int ms : {1500, 1501, 1502, 1503})
        QTest::addRow("after silence, %d ms", ms) << ms << false << TToneScheduler::AllTheRoom;
    for (int ms : {300, 301, 302, 303})
        QTest::addRow("over a ringing note, %d ms", ms) << ms << true << TToneScheduler::AllTheRoom;
    // Less room than the piano's lead (TimGM6mb's C5 takes about 60 frames).
    for (int ms : {1500, 1501, 1502, 1503})
        QTest::addRow("room for 16 frames, %d ms", ms) << ms << false << 16;
    QTest::addRow("no room") << 1500 << false << 0;
}

// However FluidSynth's blocks fall, a struck key is heard on the frame its
// start was due at, or as much later as its lead is longer than the room,
// and sounds just as it does alone; what rang before goes on under it
// without a click.
void TstToneVoices::pianoHeardOnItsFrame()
{
    QFETCH(int, dueMs);
    QFETCH(bool, ringing);
    QFETCH(int, roomFrames);
    Voice voice, alone;
    SET_VOICE(voice, TVoiceKind::Piano);
    SET_VOICE(alone, TVoiceKind::Piano);
    const Note struck = {dueMs, -1, 523};
    const std::vector<float> note = play(alone.choice, {struck}, dueMs + 100, {}, roomFrames);
    const std::vector<float> x = play(voice.choice, {{0, 150, 659}, struck}, dueMs + 100, {}, roomFrames);

    const long due = long(frame(dueMs)) + std::max(0, alone.piano->Lead(TimerPitch(struck.hz)) - roomFrames);
    float peak = 0;
    for (float v : note)
        peak = std::max(peak, std::abs(v));
    const auto onset = std::find_if(note.begin(), note.end(), [&](float v) { return std::abs(v) >= TPianoVoice::OnsetPart * peak; });
    const long late = long(onset - note.begin()) - due;
    QVERIFY2(late >= -1 && late <= 1, qPrintable(QString("heard %1 frames after it was due").arg(late)));
    // what rang before, as heard beside the new note
    std::vector<float> rang(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        rang[i] = x[i] - note[i];
    const auto steepest = [&](double fromMs, double toMs) {
        float most = 0;
        for (std::size_t i = frame(fromMs); i + 1 < frame(toMs); ++i)
            most = std::max(most, std::abs(rang[i + 1] - rang[i]));
        return most;
    };
    const float before = steepest(dueMs - 20, dueMs - 2), across = steepest(dueMs - 2, dueMs + 5);
    if (ringing)
        QVERIFY2(before > 0 && across <= 1.5f * before, qPrintable(QString("steps of %1 before the strike, %2 across it").arg(before).arg(across)));
    else
        QVERIFY2(across == 0.0f, qPrintable(QString("%1 left of the note before").arg(across)));
}

QTEST_APPLESS_MAIN(TstToneVoices)
#include "tst_tone_voices.moc"
