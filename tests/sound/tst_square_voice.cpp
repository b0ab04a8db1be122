/*
 * Renders TSquareVoice into memory, with no sound server, and measures the samples: pitch, ramps,
 * pitch changes and aliasing. Expected pitches come from TimerPitch, which is itself checked first
 * against divisors written out by hand. The voice keeps its state between render calls, so a test
 * builds one recording by calling Start or Stop between two renders and joining the pieces. The
 * last test turns the check round and tries wave::notes on a voice recording with a piece cut out.
 */
#include "sound/square_voice.h"
#include "sound/timer_pitch.h"
#include "wave_analysis.h"

#include <QtTest>

#include <algorithm>
#include <complex>
#include <numbers>
#include <vector>

namespace {

constexpr int Rate = 48000;
// The ten keys of the game's keyboard; the sound layer only sees numbers.
constexpr std::uint16_t KeyHz[] = {523, 587, 659, 698, 784, 880, 988, 1047, 1175, 1319};

std::vector<float> render(TSquareVoice &voice, std::size_t frames)
{
    std::vector<float> out(frames, 123.0f); // garbage, to see untouched frames
    voice.Render(out.data(), frames);
    return out;
}

// In-place radix-2 transform, unscaled; the size must be a power of two. The first loop puts the
// input in bit-reversed order, with j counting up from the top bit: for n = 8 it runs 4, 2, 6, 1
// and so on. The second joins blocks of 2, 4, 8 up to n.
void fft(std::vector<std::complex<double>> &a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Swapping only when i < j exchanges each pair once; a second swap would undo the first.
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2.0 * std::numbers::pi / double(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1.0;
            for (std::size_t k = 0; k < len / 2; ++k, wk *= w) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// Share of the power that lies away from the odd harmonics below Nyquist,
// that is the aliasing folded back, in dB.
double aliasingDb(const std::vector<float> &x, double hz)
{
    const std::size_t n = x.size();
    std::vector<std::complex<double>> a(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = 2.0 * std::numbers::pi * double(i) / double(n - 1);
        // A Blackman-Harris window: without it the strong harmonics would leak across the whole
        // spectrum and be counted as aliasing.
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        a[i] = x[i] * w;
    }
    fft(a);
    const double binHz = double(Rate) / double(n);
    double harmonic = 0.0, other = 0.0;
    // Bin 0 is left out, so a constant offset counts neither as harmonic nor as aliasing.
    for (std::size_t b = 1; b < n / 2; ++b) {
        const double p = std::norm(a[b]);
        const double f = double(b) * binHz;
        bool near = false;
        for (double h = hz; h < Rate / 2.0; h += 2 * hz)
            near = near || std::fabs(f - h) <= 5 * binHz; // the window's main lobe
        (near ? harmonic : other) += p;
    }
    // A ratio of two sums from one spectrum, so neither the level of x nor the missing scale of
    // the transform matters.
    return 10.0 * std::log10(other / harmonic);
}

} // namespace

class TstSquareVoice : public QObject {
    Q_OBJECT
private slots:
    void timerPitch_data();
    void timerPitch();
    void keyPitch_data();
    void keyPitch();
    void rampAtStartAndStop_data();
    void rampAtStartAndStop();
    void pitchChangeKeepsTheWave();
    void highKeysCarryNoAliasing();
    void splicedRecordingKeepsItsPitch_data();
    void splicedRecordingKeepsItsPitch();
};

void TstSquareVoice::timerPitch_data()
{
    QTest::addColumn<int>("hz");
    QTest::addColumn<int>("divisor");
    const int divisors[] = {2281, 2032, 1810, 1709, 1521, 1355, 1207, 1139, 1015, 904};
    for (int k = 0; k < 10; ++k)
        QTest::addRow("%d Hz", KeyHz[k]) << int(KeyHz[k]) << divisors[k];
    // The timer keeps only the low 16 bits of the divisor.
    QTest::newRow("19 Hz, whole divisor") << 19 << 62798;
    // 1193180 / 18 is 66287, which leaves 751 in 16 bits: asked for 18 Hz, the timer sounds at
    // about 1589 Hz.
    QTest::newRow("18 Hz, wraps") << 18 << 66287 - 65536;
    QTest::newRow("1 Hz, wraps") << 1 << 1193180 % 65536;
    QTest::newRow("65535 Hz") << 65535 << 18;
}

void TstSquareVoice::timerPitch()
{
    QFETCH(int, hz);
    QFETCH(int, divisor);
    QCOMPARE(TimerDivisor(std::uint16_t(hz)), std::uint32_t(divisor));
    QCOMPARE(TimerPitch(std::uint16_t(hz)), 1193180.0 / divisor);
}

void TstSquareVoice::keyPitch_data()
{
    QTest::addColumn<int>("hz");
    for (std::uint16_t hz : KeyHz)
        QTest::addRow("%d Hz", hz) << int(hz);
}

void TstSquareVoice::keyPitch()
{
    QFETCH(int, hz);
    const double expected = TimerPitch(std::uint16_t(hz));
    TSquareVoice voice(Rate);
    voice.Start(expected);
    const std::vector<float> x = render(voice, Rate);
    const double measured = wave::cyclesPerFrame(wave::risingCrossings(x.data(), x.size(), 200)) * Rate;
    // Tight enough to tell the timer's pitch from the number asked for at the top key: 1193180 /
    // 904 is 1319.89 Hz, and the 0.89 Hz above 1319 exceeds the 0.66 Hz allowed.
    QVERIFY2(std::fabs(measured - expected) <= 0.0005 * expected,
             qPrintable(QString("measured %1 Hz, expected %2 Hz").arg(measured, 0, 'f', 3).arg(expected, 0, 'f', 3)));
    // Compared by magnitude, so a trough deeper than the crests counts as the peak.
    const float peak = std::fabs(*std::max_element(x.begin(), x.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
    QVERIFY2(peak <= 0.3f, "well below full scale");
    QVERIFY(peak >= 0.9f * TSquareVoice::Level);
}

void TstSquareVoice::rampAtStartAndStop_data()
{
    QTest::addColumn<int>("hz");
    QTest::addColumn<int>("stopAt"); // frames after the start; any phase
    QTest::newRow("lowest key") << 523 << 4800;
    QTest::newRow("highest key, mid period") << 1319 << 4817;
    // 30 frames is less than the ramp of 72, so the fall has to begin at 30/72 of the level and
    // not at full level.
    QTest::newRow("stopped during the start ramp") << 880 << 30;
}

void TstSquareVoice::rampAtStartAndStop()
{
    QFETCH(int, hz);
    QFETCH(int, stopAt);
    TSquareVoice voice(Rate);
    const int ramp = voice.RampFrames();
    QCOMPARE(ramp, 72); // 1.5 ms

    // A voice not yet started must still write its frames: zeros have to replace the filler that
    // render puts in.
    QVERIFY(render(voice, 100) == std::vector<float>(100, 0.0f));
    voice.Start(TimerPitch(std::uint16_t(hz)));
    std::vector<float> x = render(voice, std::size_t(stopAt));
    voice.Stop();
    const std::vector<float> tail = render(voice, 4800);
    x.insert(x.end(), tail.begin(), tail.end());

    // The envelope may only rise and fall along the ramp: no click.
    const float slack = 1e-5f;
    float gain = 0.0f;
    for (int i = 0; i < int(x.size()); ++i) {
        // The highest envelope allowed at frame i, stepped by 1/72 a frame: 1/72 at the first
        // frame, full from the 72nd, and falling from stopAt. It is only an upper bound, as the
        // wave itself passes through zero.
        gain = i < stopAt ? std::min(1.0f, gain + 1.0f / ramp) : std::max(0.0f, gain - 1.0f / ramp);
        QVERIFY2(std::fabs(x[i]) <= TSquareVoice::Level * gain + slack,
                 qPrintable(QString("frame %1: %2 above the ramp %3").arg(i).arg(x[i]).arg(TSquareVoice::Level * gain)));
    }
    // Silence once the stop ramp is over, and the voice says so.
    const auto silenceFrom = x.begin() + stopAt + ramp;
    // Exactly zero, with no slack, from one full ramp after the stop.
    QVERIFY(std::all_of(silenceFrom, x.end(), [](float v) { return v == 0.0f; }));
    QVERIFY(voice.Silent());
}

void TstSquareVoice::pitchChangeKeepsTheWave()
{
    TSquareVoice voice(Rate);
    const double from = TimerPitch(784), to = TimerPitch(1175);
    voice.Start(from);
    std::vector<float> x = render(voice, 4801);
    voice.Start(to); // while sounding, mid period
    const std::vector<float> rest = render(voice, 4800);
    x.insert(x.end(), rest.begin(), rest.end());

    // A restarted phase or a gap would show as a period outside the two.
    const std::vector<double> rises = wave::risingCrossings(x.data(), x.size(), 200);
    // About 40.8 and 61.2 frames. The period in which the change lands is partly at each pitch, so
    // it must fall between them; half a frame is allowed for measuring.
    const double shortest = Rate / to, longest = Rate / from;
    for (std::size_t k = 1; k < rises.size(); ++k) {
        const double period = rises[k] - rises[k - 1];
        QVERIFY2(period >= shortest - 0.5 && period <= longest + 0.5,
                 qPrintable(QString("period %1 frames at frame %2").arg(period).arg(rises[k])));
    }
    // and the level never dips
    for (std::size_t k = 1; k < rises.size(); ++k) {
        float peak = 0.0f;
        for (std::size_t i = std::size_t(rises[k - 1]); i < std::size_t(rises[k]); ++i)
            peak = std::max(peak, std::fabs(x[i]));
        // Taken over each period by itself, so a dip lasting a single period is caught.
        QVERIFY(peak >= 0.95f * TSquareVoice::Level);
    }
}

void TstSquareVoice::highKeysCarryNoAliasing()
{
    for (std::uint16_t hz : {std::uint16_t(1047), std::uint16_t(1319)}) {
        const double pitch = TimerPitch(hz);
        TSquareVoice voice(Rate);
        voice.Start(pitch);
        // Thrown away: the start ramp would spread power around the harmonics and be counted as
        // aliasing.
        render(voice, 1000);
        // 32768 frames, a power of two as fft needs, give bins about 1.5 Hz wide.
        const double db = aliasingDb(render(voice, 1 << 15), pitch);

        std::vector<float> naive(1 << 15);
        // The plain square at the same pitch, switched on whole frames, shows what aliasing the
        // voice has to avoid.
        for (std::size_t i = 0; i < naive.size(); ++i)
            naive[i] = std::fmod(double(i) * pitch / Rate, 1.0) < 0.5 ? 0.25f : -0.25f;
        const double naiveDb = aliasingDb(naive, pitch);

        qInfo("%d Hz: aliasing %.1f dB, naive square %.1f dB", hz, db, naiveDb);
        QVERIFY2(db < -28.0 && db < naiveDb - 12.0,
                 qPrintable(QString("%1 Hz: aliasing at %2 dB, naive %3 dB").arg(hz).arg(db).arg(naiveDb)));
    }
}

// The sound suites judge what a server played with wave::notes. A capture
// that falls behind on a busy machine loses a piece of a note, up to a
// quantum, and splices the rest together: still one note, at its pitch.
void TstSquareVoice::splicedRecordingKeepsItsPitch_data()
{
    QTest::addColumn<int>("lost");
    // One period is about 81.7 frames, so 40 loses nearly half a period and turns the wave over at
    // the splice, 125 and 128 lose about one and a half, and 256 a little over three. The row with
    // 0 is the undisturbed case.
    for (int lost : {0, 40, 125, 128, 256})
        QTest::addRow("%d frames lost", lost) << lost;
}

void TstSquareVoice::splicedRecordingKeepsItsPitch()
{
    QFETCH(int, lost);
    const double hz = TimerPitch(587);
    TSquareVoice voice(Rate);
    voice.Start(hz);
    std::vector<float> x = render(voice, Rate * 81 / 1000);
    voice.Stop();
    const std::vector<float> tail = render(voice, Rate / 50);
    x.insert(x.end(), tail.begin(), tail.end());
    // The cut starts 40 ms into a note of 81 ms, so a good stretch is left on both sides of the
    // splice.
    x.erase(x.begin() + Rate * 40 / 1000, x.begin() + Rate * 40 / 1000 + lost);
    const std::vector<wave::Note> heard = wave::notes(x, Rate);
    QCOMPARE(heard.size(), std::size_t(1));
    // The note has about 47 periods, so miscounting half a period at the splice would shift the
    // pitch by some 1 %, twice what is allowed.
    QVERIFY2(std::fabs(heard[0].hz - hz) < 0.005 * hz,
             qPrintable(QString("measured %1 Hz, played %2 Hz").arg(heard[0].hz, 0, 'f', 1).arg(hz, 0, 'f', 1)));
}

QTEST_APPLESS_MAIN(TstSquareVoice)
#include "tst_square_voice.moc"
