/*
 * Drives the sound dialog with simulated clicks and keys, then compares three places: what its
 * controls show, what reached the sink, and what FSettings holds once it closes. Settings go in
 * through Open, controls are found by object name through Part, and most tests pass a sink that
 * keeps a list of the calls made to it. The two piano tests pass a TToneDevice instead, because
 * they need a load that can fail or take time. There the result arrives later, so they poll the
 * status label while the event loop runs.
 */
#include "language_guard.h"
#include "sound/recording_tone_sink.h"
#include "sound/tone_device.h"
#include "sound_dialog/sound_dialog.h"
#include "text/string_table.h"
#include "ui/relabel.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Lets a table column hold a TVoiceKind and QFETCH read it back. It has to stand at global scope,
// ahead of the first addColumn that uses the type.
Q_DECLARE_METATYPE(TVoiceKind)

namespace {

// The search goes through nested children and needs both the name and the type to match, so a
// control that changed class counts as absent. qFatal ends the whole run, which is why callers use
// the result without a null check.
template <typename T>
T *Part(QWidget &dialog, const char *name)
{
    T *part = dialog.findChild<T *>(QLatin1String(name));
    if (!part)
        qFatal("the sound dialog has no %s", name);
    return part;
}

// What the dialog gave the sink, in order: a SoundFont tried while its
// name is being typed would fail at each key.
struct TCountingSink : TRecordingToneSink {
    void SetSoundFont(const std::string &path) override
    {
        // The base call keeps the sink's current state up to date; the list adds the history, so a
        // repeated or needless call shows up even when the final value is right.
        TRecordingToneSink::SetSoundFont(path);
        SoundFonts.push_back(path);
    }
    void SetVolume(int percent) override
    {
        TRecordingToneSink::SetVolume(percent);
        Volumes.push_back(percent);
    }
    std::vector<std::string> SoundFonts;
    std::vector<int> Volumes;
};

// The settings are in place before show(), so the dialog appears with them. The wait matters
// because the tests go on to click, set focus and check visibility.
void Open(TSoundDialog &dialog, const TSoundSettings &settings)
{
    dialog.FSettings = settings;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
}

// A click on the button's circle: its middle may lie past its caption.
void Choose(QRadioButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Indexed by int(voice), so the order must follow the values of TVoiceKind.
const char *Names[] = {"RbtVoiceSquare", "RbtVoiceSoft", "RbtVoicePiano"};

} // namespace

// Qt Test runs the slots in the order declared and calls a test's _data slot first, once, to fill
// its table. Each test builds its own sink and dialog, with the sink declared first so that it
// outlives the dialog holding its address.
class TstSoundDialog : public QObject {
    Q_OBJECT

private slots:
    void showsWhatItIsGiven_data();
    void showsWhatItIsGiven();
    void changesAreHeardAtOnceAndCancelGivesThemBack_data();
    void changesAreHeardAtOnceAndCancelGivesThemBack();
    void aTypedSoundFontIsTriedOnceTheTypingIsDone();
    void tryPlaysOneNote();
    void relabelsAndNamesItsControls();
    void aPianoThatFailsSaysWhy_data();
    void aPianoThatFailsSaysWhy();
    void aLoadingPianoShowsItsProgress();
};

// The rows cover each voice once, the volume at both ends and in between, and a path both absent
// and given. Column names and types must match the QFETCH lines of the test.
void TstSoundDialog::showsWhatItIsGiven_data()
{
    QTest::addColumn<TVoiceKind>("voice");
    QTest::addColumn<int>("volume");
    QTest::addColumn<QByteArray>("soundFont");
    QTest::newRow("square, full, the system's") << TVoiceKind::Square << 100 << QByteArray();
    QTest::newRow("soft, silent") << TVoiceKind::Soft << 0 << QByteArray();
    // Bytes that are not UTF-8 come back as they were, unless edited.
    QTest::newRow("piano, own file") << TVoiceKind::Piano << 55 << QByteArray("/home/p/\xff\xfe piano.sf2");
}

void TstSoundDialog::showsWhatItIsGiven()
{
    QFETCH(TVoiceKind, voice);
    QFETCH(int, volume);
    QFETCH(QByteArray, soundFont);
    TCountingSink sink;
    TSoundDialog dialog(&sink);
    Open(dialog, {voice, volume, soundFont});
    QVERIFY(Part<QRadioButton>(dialog, Names[int(voice)])->isChecked());
    QCOMPARE(Part<QSlider>(dialog, "TrbVolume")->value(), volume);
    QCOMPARE(Part<QLabel>(dialog, "LblVolume")->text(), QStringLiteral("%1 %").arg(volume));
    QCOMPARE(Part<QRadioButton>(dialog, "RbtSoundFontDefault")->isChecked(), soundFont.isEmpty());
    QCOMPARE(Part<QRadioButton>(dialog, "RbtSoundFontFile")->isChecked(), !soundFont.isEmpty());
    QTest::mouseClick(Part<QPushButton>(dialog, "BtnOK"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The path is compared as bytes. In the piano row, a path rebuilt from the text in the edit
    // would lose 0xFF 0xFE, which have no UTF-8 reading, and fail here.
    QCOMPARE(dialog.FSettings, (TSoundSettings{voice, volume, soundFont}));
    // Nothing changed, so nothing was given again.
    QVERIFY(sink.SoundFonts.empty());
    QVERIFY(sink.Volumes.empty());
}

void TstSoundDialog::changesAreHeardAtOnceAndCancelGivesThemBack_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TstSoundDialog::changesAreHeardAtOnceAndCancelGivesThemBack()
{
    QFETCH(bool, accept);
    TCountingSink sink;
    // The sink starts with the values the dialog opens with, so that after Cancel it can be
    // checked against a known state.
    sink.Voice = TVoiceKind::Soft;
    sink.Volume = 80;
    TSoundDialog dialog(&sink);
    Open(dialog, {TVoiceKind::Soft, 80, {}});

    Choose(Part<QRadioButton>(dialog, "RbtVoicePiano"));
    QCOMPARE(sink.Voice, TVoiceKind::Piano);
    // Each step of the slider reaches the sink as it is taken.
    auto *volume = Part<QSlider>(dialog, "TrbVolume");
    volume->setFocus();
    // A page step takes 80 to 70, and two single steps make 69 and 68. The list compared below
    // therefore has three entries, none of them from opening the dialog.
    QTest::keyClick(volume, Qt::Key_PageDown);
    QCOMPARE(sink.Volume, 70);
    QTest::keyClick(volume, Qt::Key_Left);
    QTest::keyClick(volume, Qt::Key_Left);
    QCOMPARE(sink.Volumes, (std::vector<int>{70, 69, 68}));
    QCOMPARE(Part<QLabel>(dialog, "LblVolume")->text(), QStringLiteral("68 %"));

    // Both keys go to the slider, which has no use for them and lets them pass up to the dialog:
    // Return presses the default button, Escape rejects.
    if (accept)
        QTest::keyClick(volume, Qt::Key_Return);
    else
        QTest::keyClick(volume, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), accept ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(sink.Voice, accept ? TVoiceKind::Piano : TVoiceKind::Soft);
    // Cancel returns to the opening state, not to the step before: 68 goes back to 80, not to 69.
    QCOMPARE(sink.Volume, accept ? 68 : 80);
    if (accept)
        QCOMPARE(dialog.FSettings, (TSoundSettings{TVoiceKind::Piano, 68, {}}));
}

void TstSoundDialog::aTypedSoundFontIsTriedOnceTheTypingIsDone()
{
    TCountingSink sink;
    TSoundDialog dialog(&sink);
    Open(dialog, {TVoiceKind::Piano, 100, {}});
    auto *edit = Part<QLineEdit>(dialog, "EdtSoundFont");
    edit->setFocus();
    // Thirteen keys, and the sink must hear none of them; leaving the field with Tab then gives
    // exactly one call.
    QTest::keyClicks(edit, QStringLiteral("/tmp/mine.sf2"));
    QVERIFY(Part<QRadioButton>(dialog, "RbtSoundFontFile")->isChecked()); // typing chose the own file
    QVERIFY(sink.SoundFonts.empty());
    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(sink.SoundFonts, (std::vector<std::string>{"/tmp/mine.sf2"}));

    // Back to the system's: the sink hears it, and OK keeps it.
    Choose(Part<QRadioButton>(dialog, "RbtSoundFontDefault"));
    // Comparing the whole list also catches the typed path being sent a second time when the click
    // takes the focus.
    QCOMPARE(sink.SoundFonts, (std::vector<std::string>{"/tmp/mine.sf2", ""}));
    QTest::mouseClick(Part<QPushButton>(dialog, "BtnOK"), Qt::LeftButton);
    QCOMPARE(dialog.FSettings.SoundFont, QByteArray());
}

void TstSoundDialog::tryPlaysOneNote()
{
    TCountingSink sink;
    TSoundDialog dialog(&sink);
    Open(dialog, {TVoiceKind::Soft, 50, {}});
    QTest::mouseClick(Part<QPushButton>(dialog, "BtnTry"), Qt::LeftButton);
    // The note must have started by the time the click returns, so this is compared at once. The 0
    // Hz event that closes it comes later and needs QTRY_COMPARE to keep events running.
    QCOMPARE(sink.Events.size(), std::size_t(1));
    QCOMPARE(sink.Events[0].Hz, std::uint16_t(440));
    QTRY_COMPARE(sink.Events.size(), std::size_t(2));
    QCOMPARE(sink.Events[1].Hz, std::uint16_t(0));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sink.Events[1].At - sink.Events[0].At);
    // Only a lower bound: a busy machine may end the note late, which is no failure, but it must
    // not be cut short.
    QVERIFY2(ms.count() >= 590, qPrintable(QString::number(ms.count())));
}

void TstSoundDialog::relabelsAndNamesItsControls()
{
    // Declared before the dialog, so it is destroyed after it and the language changes back with
    // no dialog left open.
    TLanguageGuard english;
    TSoundDialog dialog(nullptr); // no sink: the dialog works all the same
    Open(dialog, {});
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Sound"));
    // A line edit has no caption of its own, so its accessible name is what a screen reader has to
    // go by.
    QCOMPARE(Part<QLineEdit>(dialog, "EdtSoundFont")->accessibleName(), QStringLiteral("A file of my own"));
    SetCurrentLanguage(TLanguage::Dutch);
    RelabelWindow(&dialog);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Geluid"));
    // text() keeps the ampersand, so these lines check the access keys as well: V here, R for the
    // Try button.
    QCOMPARE(Part<QRadioButton>(dialog, "RbtVoiceSquare")->text(), QStringLiteral("&Vierkant"));
    QCOMPARE(Part<QPushButton>(dialog, "BtnTry")->text(), QStringLiteral("P&roberen"));
    QCOMPARE(Part<QPushButton>(dialog, "BtnCancel")->text(), QStringLiteral("Annuleren"));
    QCOMPARE(Part<QSlider>(dialog, "TrbVolume")->accessibleName(), QStringLiteral("Volume"));
    QCOMPARE(Part<QLineEdit>(dialog, "EdtSoundFont")->accessibleName(), QStringLiteral("Een eigen bestand"));
    // Every caption fits its control in both languages.
    for (QAbstractButton *button : dialog.findChildren<QAbstractButton *>())
        QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->objectName()));
    QTest::mouseClick(Part<QPushButton>(dialog, "BtnTry"), Qt::LeftButton);
    QTest::mouseClick(Part<QPushButton>(dialog, "BtnOK"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TstSoundDialog::aPianoThatFailsSaysWhy_data()
{
    // "kind" picks what is put at the path, with "missing" putting nothing there; "reason" is a
    // fragment the status text must contain.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing"
                             << "No such file or directory";
    QTest::newRow("directory") << "directory"
                               << "a directory, not a file";
    QTest::newRow("FIFO") << "fifo"
                          << "a FIFO, not a file";
    QTest::newRow("corrupt") << "corrupt"
                             << "a damaged SoundFont";
}

void TstSoundDialog::aPianoThatFailsSaysWhy()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("piano.sf2"));
    if (kind == "directory") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == "fifo") {
        // Opening a FIFO for reading normally waits for a writer, and none comes here, so a loader
        // that simply opened the path would hang instead of failing.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "corrupt") {
        // A SoundFont's header over nothing it promises.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The length 16 is needed because the literal holds zero bytes; without it the array would
        // end after six. The size field reads 65535, while only 208 bytes follow it. The file
        // closes at the end of this block, so its bytes are written out before the device looks.
        file.write(QByteArray("RIFF\xff\xff\x00\x00sfbkLIST", 16) + QByteArray(200, '\x07'));
    }
    TToneDevice::TOptions options;
    options.Backend = TSoundBackend::None;
    TToneDevice device(options);
    TSoundDialog dialog(&device);
    // Opening on Square lets the voice still playing after the failure be told apart from the
    // piano asked for.
    const TSoundSettings opened{TVoiceKind::Square, 100, QFile::encodeName(path)};
    ApplySoundSettings(&device, opened); // as the window gives it
    Open(dialog, opened);
    Choose(Part<QRadioButton>(dialog, "RbtVoicePiano"));
    // True means that the load is over, not that it worked: it fails in every row.
    QVERIFY(device.WaitForPiano(std::chrono::seconds(30)));
    auto *status = Part<QLabel>(dialog, "LblStatus");
    // The label may lag behind the device, so the text is polled while the event loop runs.
    QTRY_VERIFY2(status->text().contains(reason), qPrintable(status->text()));
    QVERIFY2(status->text().contains(path), qPrintable(status->text()));
    QVERIFY(!Part<QProgressBar>(dialog, "PrgPiano")->isVisible());
    QCOMPARE(device.VoiceStatus().Playing, TVoiceKind::Square);
    // The choice stands for the next start, whatever this one could load.
    QTest::mouseClick(Part<QPushButton>(dialog, "BtnOK"), Qt::LeftButton);
    QCOMPARE(dialog.FSettings.Voice, TVoiceKind::Piano);
    QCOMPARE(dialog.FSettings.SoundFont, QFile::encodeName(path));
}

void TstSoundDialog::aLoadingPianoShowsItsProgress()
{
    // The large General MIDI set takes long enough to load that it is seen loading.
    const char *large = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    // A smaller SoundFont would be no substitute: it could finish loading before the checks for
    // the progress bar.
    if (!QFile::exists(QString::fromLatin1(large)))
        QSKIP("fluid-soundfont-gm is not installed");
    TToneDevice::TOptions options;
    options.Backend = TSoundBackend::None;
    TToneDevice device(options);
    TSoundDialog dialog(&device);
    const TSoundSettings opened{TVoiceKind::Soft, 100, QByteArray(large)};
    ApplySoundSettings(&device, opened);
    Open(dialog, opened);
    Choose(Part<QRadioButton>(dialog, "RbtVoicePiano"));
    auto *progress = Part<QProgressBar>(dialog, "PrgPiano");
    auto *status = Part<QLabel>(dialog, "LblStatus");
    // Not polled: the bar has to be visible as soon as the click has been handled.
    QVERIFY(progress->isVisible());
    QVERIFY2(status->text().startsWith(QStringLiteral("Loading the piano: ")), qPrintable(status->text()));
    // The dialog answers meanwhile: the load is elsewhere.
    QTest::mouseClick(Part<QPushButton>(dialog, "BtnTry"), Qt::LeftButton);
    // A minute in place of the default five seconds, as a set this large can load slowly.
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("The piano is ready."), 60000);
    QVERIFY(!progress->isVisible());
    QCOMPARE(device.VoiceStatus().Playing, TVoiceKind::Piano);
    QTest::mouseClick(Part<QPushButton>(dialog, "BtnCancel"), Qt::LeftButton);
    // Cancel takes the voice back to Soft even though the piano has loaded and is in use by now.
    QCOMPARE(device.VoiceStatus().Playing, TVoiceKind::Soft);
}

// Makes the application object and runs the slots. The .moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstSoundDialog)
#include "tst_sound_dialog.moc"
