/*
 * Drives a real main window against a tone sink that only records, and follows the sound settings
 * from file to sink, through the dialog, and back to file. Each test prepares or removes the
 * settings file, builds a TStart, acts, then compares the sink's fields or the file's text. The
 * tests share one temporary directory, so a file written when one window closes is still there for
 * the next test unless that test removes it.
 */
#include "modal.h"
#include "sound/recording_tone_sink.h"
#include "text/string_table.h"
#include "window_parts.h"

#include <QFile>
#include <QMenu>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The instrument in the window: the settings file's reaches the sink at the
// start, Options → Sound... edits it, and the close keeps it.
class TstWindowSound : public QObject {
    Q_OBJECT

    struct TStart {
        // Declared before the window, so it is built first and destroyed last: the window is given
        // its address.
        TRecordingToneSink sink;
        std::unique_ptr<TMainWindow> window;
        explicit TStart(const QString &ini)
            : window(std::make_unique<TMainWindow>(QFile::encodeName(ini), &sink))
        {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            window->Game().ResetGame();
        }
    };

    QString Ini() const { return FDir.filePath(QStringLiteral("cantorel.ini")); }
    QByteArray Text() const
    {
        QFile file(Ini());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir FDir;

private slots:
    void theFilesInstrumentIsPlayedFromTheStart();
    void theCommandSitsAfterTheGameSettings();
    void okKeepsTheInstrumentCancelDoesNot_data();
    void okKeepsTheInstrumentCancelDoesNot();
};

void TstWindowSound::theFilesInstrumentIsPlayedFromTheStart()
{
    {
        QFile file(Ini());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Voice 1 and volume 40 differ from the 0 and 100 used without a file, so a match proves
        // the file was read. The lone byte e9 is not valid UTF-8; a path decoded and encoded again
        // as such would come back changed.
        file.write("[Options]\nVoice=1\nVolume=40\nSoundFont=/x/\xe9.sf2\n");
    }
    TStart start(Ini());
    QCOMPARE(start.sink.Voice, TVoiceKind::Soft);
    QCOMPARE(start.sink.Volume, 40);
    QCOMPARE(start.sink.SoundFont, std::string("/x/\xe9.sf2"));
    QVERIFY(start.window->close());
    QVERIFY(Text().startsWith("[Options]\nVoice=1\nVolume=40\nSoundFont=/x/\xe9.sf2\n")); // kept in place
}

void TstWindowSound::theCommandSitsAfterTheGameSettings()
{
    QFile::remove(Ini());
    TStart start(Ini());
    const TWindowParts parts(*start.window);
    const QList<QAction *> items = parts.MnuOptions()->actions();
    const qsizetype setting = items.indexOf(parts.MnuOptSetting());
    QVERIFY(setting >= 0 && setting + 1 < items.size());
    QCOMPARE(items[setting + 1]->objectName(), QStringLiteral("MnuOptSound"));
    QCOMPARE(items[setting + 1]->text(), GetText(TText::MnuOptSound));
    QVERIFY(start.window->close());
}

void TstWindowSound::okKeepsTheInstrumentCancelDoesNot_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TstWindowSound::okKeepsTheInstrumentCancelDoesNot()
{
    QFETCH(bool, accept);
    QFile::remove(Ini());
    TStart start(Ini());
    // Handed over before trigger(), because the sink is compared as soon as trigger() returns.
    // Both rows make the same edits and differ only in the last key: one page down takes the
    // volume from 100 to 90, which Return keeps and Escape drops.
    OnModal([accept](QWidget *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("SoundDialog"));
        dialog->findChild<QRadioButton *>(QStringLiteral("RbtVoicePiano"))->click();
        auto *volume = dialog->findChild<QSlider *>(QStringLiteral("TrbVolume"));
        QTest::keyClick(volume, Qt::Key_PageDown);
        QTest::keyClick(volume, accept ? Qt::Key_Return : Qt::Key_Escape);
    });
    TWindowParts(*start.window).Find<QAction>("MnuOptSound")->trigger();
    QCOMPARE(start.sink.Voice, accept ? TVoiceKind::Piano : TVoiceKind::Square);
    QCOMPARE(start.sink.Volume, accept ? 90 : 100);
    QVERIFY(start.window->close());
    QVERIFY2(Text().endsWith(accept ? "\nVoice=2\nVolume=90\nSoundFont=\nMicrophone=0\n" : "\nVoice=0\nVolume=100\nSoundFont=\nMicrophone=0\n"),
             Text().constData());
}

QTEST_MAIN(TstWindowSound)
#include "tst_window_sound.moc"
