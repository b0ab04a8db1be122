/*
 * Tests turning a SoundFont file into a piano voice, from the loader called directly to a supply
 * that feeds a playing scheduler. The table in loads_data() gives a file name and the expected
 * reason; loads() creates the file by that name, then loads it. The other two tests go through a
 * supply and a voice choice, and must wait for the supply to settle before they check the outcome.
 * All three skip without the system SoundFont, whose bytes also serve as raw material for the
 * broken files.
 */
#include "sound/piano_loader.h"
#include "sound/piano_supply.h"
#include "sound/tone_scheduler.h"
#include "stderr_capture.h"

#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr int Rate = 48000;
constexpr const char *SmallSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

bool installed() { return QFile::exists(SmallSoundFont); }

QByteArray readAll(const char *path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The file is closed when f goes out of scope, so the bytes are on disk before a loader opens the
// path. A failed QVERIFY leaves only this helper; the calling test runs on.
void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TstPianoLoader : public QObject {
    Q_OBJECT
private slots:
    void loads_data();
    void loads();
    void failureFallsBackToSquare();
    void readyPianoPlaysTheNextNote();

private:
    // One folder serves all rows and tests, so file names must stay distinct: mkfifo() fails on a
    // name that exists.
    QTemporaryDir FDir;
};

void TstPianoLoader::loads_data()
{
    QTest::addColumn<QString>("file");   // in the test's folder, made below
    QTest::addColumn<QString>("reason"); // empty: it loads
    QTest::newRow("missing") << "missing.sf2"
                             << "No such file or directory";
    QTest::newRow("a directory") << "folder.sf2"
                                 << "a directory";
    // A plain blocking open for reading would hang here until a writer came, so the loader has to
    // turn the FIFO down without waiting.
    QTest::newRow("a FIFO, no writer") << "fifo.sf2"
                                       << "a FIFO";
    QTest::newRow("unreadable") << "unreadable.sf2"
                                << "Permission denied";
    QTest::newRow("empty") << "empty.sf2"
                           << "an empty file";
    QTest::newRow("not a SoundFont") << "noise.sf2"
                                     << "not a SoundFont file";
    QTest::newRow("cut short") << "short.sf2"
                               << "a damaged SoundFont";
    QTest::newRow("body damaged") << "damaged.sf2"
                                  << "a damaged SoundFont";
    QTest::newRow("a real one") << SmallSoundFont << "";
}

void TstPianoLoader::loads()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    if (!installed())
        QSKIP("FluidSynth's TimGM6mb SoundFont is not installed");
    const QString path = file.startsWith('/') ? file : FDir.filePath(file);
    const QByteArray real = readAll(SmallSoundFont);
    if (file == "folder.sf2")
        QVERIFY(QDir().mkpath(path));
    else if (file == "fifo.sf2")
        QCOMPARE(mkfifo(qPrintable(path), 0600), 0);
    else if (file == "unreadable.sf2") {
        write(path, real);
        QCOMPARE(chmod(qPrintable(path), 0), 0);
        // Root can read a file even with mode 0, and then the row could not produce its error.
        if (access(qPrintable(path), R_OK) == 0)
            QSKIP("running as a user who reads any file");
    } else if (file == "empty.sf2")
        write(path, {});
    else if (file == "noise.sf2")
        write(path, QByteArray(4096, '\x5a'));
    else if (file == "short.sf2")
        write(path, real.left(real.size() / 3));
    else if (file == "damaged.sf2") {
        // the header intact, the chunks behind it overwritten
        QByteArray bytes = real;
        // The first 12 bytes are the RIFF header. Size stays as it was, unlike in the "cut short"
        // row; the values wrap at a byte, so i = 12 gives 84 and i = 37 gives 259, stored as 3.
        for (qsizetype i = 12; i < 4096; ++i)
            bytes[i] = char(i * 7);
        write(path, bytes);
    }

    TLoadProgress progress;
    const TPianoLoad load = LoadPiano(path.toStdString(), Rate, progress);
    // Any string contains the empty one, so contains() alone would pass a real font that failed;
    // the second half demands an empty reason exactly when none is expected.
    QVERIFY2(QString::fromStdString(load.Reason).contains(reason) && load.Reason.empty() == reason.isEmpty(),
             load.Reason.c_str());
    QCOMPARE(load.Piano != nullptr, reason.isEmpty());
    if (load.Piano) {
        QCOMPARE(progress.Permille(), 1000);
        QCOMPARE(load.Piano->SampleRate(), Rate);
    }
}

void TstPianoLoader::failureFallsBackToSquare()
{
    if (!installed())
        QSKIP("FluidSynth's TimGM6mb SoundFont is not installed");
    TVoiceChoice choice;
    choice.SetKind(TVoiceKind::Piano);
    TPianoSupply supply(choice, Rate);
    const std::string path = FDir.filePath("nothing-here.sf2").toStdString();
    // Capturing starts before Want(), since the message may come at any moment after it.
    TStderrCapture err;
    supply.Want(path);
    QVERIFY(supply.WaitUntilSettled(10s));
    const QString said = err.Release();
    // One line, naming the file and why.
    QCOMPARE(said.count('\n'), 1);
    QVERIFY2(said.contains(QString::fromStdString(path)) && said.contains("No such file or directory"), qPrintable(said));
    const TPianoStatus status = supply.Status();
    QCOMPARE(status.State, TPianoStatus::TState::Failed);
    QCOMPARE(status.SoundFont, path);
    QCOMPARE(status.Reason, std::string("No such file or directory"));
    QCOMPARE(choice.TakePiano(), nullptr);
    QCOMPARE(choice.Kind(), TVoiceKind::Piano); // the choice stays for the next start
}

void TstPianoLoader::readyPianoPlaysTheNextNote()
{
    if (!installed())
        QSKIP("FluidSynth's TimGM6mb SoundFont is not installed");
    TVoiceChoice choice;
    choice.SetKind(TVoiceKind::Piano);
    TPianoSupply supply(choice, Rate);
    TToneEventQueue queue;
    TToneScheduler scheduler(queue, Rate, 0, false);
    std::vector<float> out(256);
    TStderrCapture err;
    supply.Want(SmallSoundFont);
    QCOMPARE(supply.Status().State, TPianoStatus::TState::Loading); // Want() does not wait
    // While it loads, notes sound in the square voice.
    queue.Push({0, 523});
    // The choice is handed to each Render() call, and through it the scheduler can get at the
    // piano once that is ready.
    scheduler.Render(out.data(), out.size(), 0, 0, &choice);
    QCOMPARE(scheduler.Voice().Sounding(), TVoiceKind::Square);
    QVERIFY(supply.WaitUntilSettled(20s));
    QCOMPARE(supply.Status().State, TPianoStatus::TState::Ready);
    // The 0 between the two equal pitches makes the second 523 a new note, which can then start in
    // the other voice.
    queue.Push({0, 0});
    queue.Push({0, 523});
    scheduler.Render(out.data(), out.size(), 0, 0, &choice);
    QCOMPARE(scheduler.Voice().Sounding(), TVoiceKind::Piano);
    // Asked again for the same file, nothing is loaded again.
    supply.Want(SmallSoundFont);
    // A second load would show as Loading here, as it did right after the first Want().
    QCOMPARE(supply.Status().State, TPianoStatus::TState::Ready);
    QCOMPARE(err.Release(), QString());
}

// No application object is created, so waiting for the supply cannot depend on a running event
// loop.
QTEST_APPLESS_MAIN(TstPianoLoader)
#include "tst_piano_loader.moc"
