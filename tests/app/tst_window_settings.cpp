// The settings file as the window meets it: created on close, read at the
// next start, and a failed write that lets the user stay.
#include "app/font_dialog.h"
#include "app/status_bar.h"
#include "app/window_placement.h"
#include "settings/settings_file.h"
#include "text/string_table.h"
#include "ui/error_dialog.h"
#include "window_fixture.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

namespace {
// Returns an empty list when the file cannot be opened, so a missing file shows up as a failed
// comparison in the caller. Latin-1 maps each byte to one character, which keeps bytes outside
// ASCII intact, and skipping empty parts drops the piece after the final newline.
QStringList FileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Replaces the whole file, and the QFile destructor closes it, so a window may be started on the
// path as soon as this returns. A failed QVERIFY leaves only this helper: the test is marked
// failed but the caller runs on.
void WriteFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Reads the text of the next modal message box and dismisses it.
struct TSeenBox {
    QString text;
    Qt::TextFormat format = Qt::AutoText;
};
// Must be called before the box is opened. The zero timer waits for an event loop, and the next
// one to run is the box's own, so the lambda finds the box active. The lambda holds a reference to
// seen, which therefore has to outlive the box.
void ReadNextBox(QObject *context, TSeenBox &seen)
{
    QTimer::singleShot(0, context, [&seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        // Qt gives the text label inside a QMessageBox this object name, so the lookup depends on
        // Qt's internal naming.
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        // Copied out before reject(), because the box may be gone once its modal loop ends.
        seen = {label->text(), label->textFormat()};
        box->reject();
    });
}

// A second start of the program on the same file.
struct TRestart {
    // Declared before parts, so it is destroyed after them and parts does not outlast the window
    // it was made from.
    std::unique_ptr<TMainWindow> window;
    TWindowParts parts;
    explicit TRestart(const QString &settingsPath)
    {
        window = std::make_unique<TMainWindow>(QFile::encodeName(settingsPath));
        parts = TWindowParts(*window);
        window->show();
        // Geometry and visibility checks in the tests rely on a window that is really on screen,
        // so the constructor waits for that.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
};
} // namespace

// Qt Test runs the private slots as tests in the order declared, and a slot ending in _data fills
// the rows for the test of the same name. init and cleanup run around each row, not just around
// each test.
class TstWindowSettings : public QObject {
    Q_OBJECT
private slots:
    // Settings is shared by the whole process and a restart overwrites it, so without this reset a
    // row would begin with the values the previous one read.
    void init() { Settings = DefaultSettings; }
    // Runs even when a test returns early on a failed check. Handlers set by the tests capture
    // locals by reference, so none may stay installed after its test ends.
    void cleanup() { SetErrorDialogHandler({}); }

    void noFileMeansDefaultsAndCloseCreatesIt();
    void roundTrip();
    void tunesOffInTheFileMeansASilentStart();
    void repairsWhatAHandEditBroke();
    void boundsComeOntoTheScreen_data();
    void boundsComeOntoTheScreen();
    void placementAmongScreens_data();
    void placementAmongScreens();
    void writeFailure_data();
    void writeFailure();
    void closeBoxDuringAMelodySilencesAndSaves();
    void hostileFile_data();
    void hostileFile();
    void unattendedCloseNeverWaits_data();
    void unattendedCloseNeverWaits();
    void writeErrorBoxShowsThePathAsText();
    void plainMessagesShowTextAsText();
};

void TstWindowSettings::noFileMeansDefaultsAndCloseCreatesIt()
{
    TWindowFixture f(true);
    TMainWindow &w = *f.window;
    const TWindowParts parts(w);
    QVERIFY(!QFile::exists(f.IniPath()));
    QCOMPARE(parts.SettingsPath(), QFile::encodeName(f.IniPath()));
    QCOMPARE(Settings, DefaultSettings);
    QVERIFY(CurrentLanguage() == TLanguage::English);
    QCOMPARE(parts.WindowFont().family(), QStringLiteral("Arial"));
    QCOMPARE(parts.WindowFont().pixelSize(), 13);

    QVERIFY(w.close());
    // Takes the text before the first '=' of each line. A section header has no '=' and comes
    // through whole, so "Left=30" gives "Left" while "[Position]" stays as it is.
    const QStringList keys = [&] {
        QStringList names;
        for (const QString &line : FileLines(f.IniPath()))
            names << line.section(QLatin1Char('='), 0, 0).trimmed();
        return names;
    }();
    // Comparing whole lists fixes the order of sections and keys as well as their presence, so a
    // new setting in the file must be added here at its place.
    QCOMPARE(keys, (QStringList{"[Position]", "Left", "Top", "Width", "Height", "[Font]", "Name", "Size", "Color",
                                "Bold", "Italic", "[Options]", "Toolbar", "Hints", "KeyCount", "FixedStart",
                                "PlayTunes", "BlackKeys", "Speed", "Language", "MidiInput", "Voice",
                                "Volume", "SoundFont", "Microphone"}));
    const QStringList lines = FileLines(f.IniPath());
    QVERIFY(lines.contains(QStringLiteral("Name=Arial")));
    // The file holds points while the window font is in pixels: 10 points at 96 dots per inch is
    // 13.3, shown as the 13 pixels checked above.
    QVERIFY(lines.contains(QStringLiteral("Size=10")));
    // Colors are written as signed decimals, so a 32-bit value with its top bit set appears
    // negative.
    QVERIFY(lines.contains(QStringLiteral("Color=-2147483640")));
    QVERIFY(lines.contains(QStringLiteral("KeyCount=8")));
    QVERIFY(lines.contains(QStringLiteral("Speed=12")));
    QVERIFY(lines.contains(QStringLiteral("MidiInput=1"))); // no file: MIDI input on
    QVERIFY(lines.contains(QStringLiteral("Voice=0")));     // the square voice at full volume
    QVERIFY(lines.contains(QStringLiteral("Volume=100")));
    QVERIFY(lines.contains(QStringLiteral("SoundFont=")));
    QVERIFY(lines.contains(QStringLiteral("Microphone=0"))); // and the microphone off
    QCOMPARE(f.Prompt(), QString());                         // the close request clears the prompt
}

void TstWindowSettings::roundTrip()
{
    TWindowFixture f;
    TMainWindow &w = *f.window;
    const TWindowParts parts(w);
    w.resize(640, 420);
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(16); // 12 points
    font.setItalic(true);
    font.setUnderline(true); // not stored: comes back without it
    parts.FontDialog()->SetFont(font);
    parts.FontDialog()->SetColor(0x00800000); // navy
    parts.ApplyFont();
    parts.MnuOptHints()->trigger(); // while the toolbar shows: it carries the hints
    parts.MnuOptToolBar()->trigger();
    Settings = TGameSettings{5, false, false, false, 20};
    parts.ApplyLanguage(TLanguage::Dutch);
    // Taken before the close, while the frame still belongs to a visible window. The restart is
    // compared by frame size too, so window decorations count on both sides.
    const QSize size = w.frameGeometry().size();
    QVERIFY(w.close());

    // Both globals are wiped because the restart happens in the same process. Otherwise the values
    // left by the first window would satisfy the checks below without the file being read.
    Settings = {};
    SetCurrentLanguage(TLanguage::English);
    TRestart again(f.IniPath());
    TMainWindow &r = *again.window;
    const TWindowParts rParts(r);
    QCOMPARE(r.frameGeometry().size(), size);
    QCOMPARE(rParts.WindowFont().family(), QStringLiteral("Liberation Serif"));
    QCOMPARE(rParts.WindowFont().pixelSize(), 16);
    QVERIFY(rParts.WindowFont().italic());
    QVERIFY(!rParts.WindowFont().bold());
    QVERIFY(!rParts.WindowFont().underline());
    QCOMPARE(rParts.FontDialog()->Color(), TColor(0x00800000));
    QVERIFY(!rParts.ToolBar()->isVisibleTo(&r));
    QVERIFY(!rParts.ShowHint());
    QVERIFY(!rParts.BtnHints()->isChecked());
    QCOMPARE(Settings, (TGameSettings{5, false, false, false, 20}));
    QVERIFY(CurrentLanguage() == TLanguage::Dutch);
    QCOMPARE(r.windowTitle(), QStringLiteral("Kantorel"));
    QVERIFY(rParts.BtnLangNL()->isChecked());
    // Keys 5 and 6 sit on either side of the stored count of five, so the pair catches one key too
    // many as well as one too few.
    QVERIFY(rParts.PnlKeys()->Key(5)->isVisible());
    QVERIFY(!rParts.PnlKeys()->Key(6)->isVisible());
    QCOMPARE(r.Game().Phase(), TPhase::Idle); // tunes off: a silent start
    rParts.Timer()->stop();
}

void TstWindowSettings::tunesOffInTheFileMeansASilentStart()
{
    TWindowFixture f;
    // The first window is closed before the file is written by hand, because closing saves and
    // would overwrite the edited text.
    QVERIFY(f.window->close());
    WriteFile(f.IniPath(), "[Options]\nPlayTunes=0\n");
    TRestart again(f.IniPath());
    QCOMPARE(again.window->Game().Phase(), TPhase::Idle);
    QVERIFY(!again.parts.Timer()->isActive());
    // Section and key are in lower case here: names in the file match regardless of case.
    WriteFile(f.IniPath(), "[options]\nplaytunes=1\n");
    TRestart third(f.IniPath());
    QCOMPARE(third.window->Game().Phase(), TPhase::Listening);
    third.parts.Timer()->stop();
}

void TstWindowSettings::repairsWhatAHandEditBroke()
{
    TWindowFixture f;
    QVERIFY(f.window->close());
    // Two kinds of repair meet here. Numbers outside a range move to its nearest end, so KeyCount
    // 42 becomes 10 and Speed 0 becomes 1, whereas an unusable size, name or language gives way to
    // the default.
    WriteFile(f.IniPath(), "[Font]\nSize=-4\nName=\n[Options]\nKeyCount=42\nSpeed=0\nLanguage=7\n");
    TRestart again(f.IniPath());
    TMainWindow &r = *again.window;
    const TWindowParts rParts(r);
    // KeyCount is an 8-bit type, and QCOMPARE wants the same type on both sides, hence the
    // conversion to int.
    QCOMPARE(int(Settings.KeyCount), 10);
    QCOMPARE(int(Settings.Speed), 1);
    QCOMPARE(int(Language), 0);                    // the byte itself: repaired, not merely read as English
    QCOMPARE(rParts.WindowFont().pixelSize(), 13); // a nonsense size keeps the current one
    QCOMPARE(rParts.WindowFont().family(), QStringLiteral("Arial"));
    QVERIFY(rParts.PnlKeys()->Key(10)->isVisible());
    rParts.Timer()->stop();
}

// Hand-edited or foreign bounds, as 32-bit values: the window comes out on
// the screen, no larger than it, its title bar within reach.
void TstWindowSettings::boundsComeOntoTheScreen_data()
{
    // Rows that push the window to an edge are computed from the real screen, so they hold at any
    // resolution. Rows with fixed numbers need a screen large enough to hold them, such as 400 x
    // 300 at (30, 40).
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::addColumn<QByteArray>("position");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("on the screen: as read") << QByteArray("Left=30\nTop=40\nWidth=400\nHeight=300")
                                            << QRect(30, 40, 400, 300);
    // QRect::bottom() is top + height - 1, so a 300-pixel window touching the bottom edge starts
    // at bottom - 299. On an area 768 high from 0, that is 767 - 299 = 468.
    QTest::newRow("off every screen") << QByteArray("Left=-30000\nTop=40000\nWidth=400\nHeight=300")
                                      << QRect(area.left(), area.bottom() - 299, 400, 300);
    QTest::newRow("all at the 32-bit limit")
        << QByteArray("Left=2147483647\nTop=2147483647\nWidth=2147483647\nHeight=2147483647") << area;
    // Left + Width is 2147484000, past the 32-bit maximum of 2147483647, so a plain int sum would
    // wrap. On an area 1280 wide from 0 the width stays 1000 and the left edge becomes 1279 - 1000
    // + 1 = 280; on one 800 wide, both width and area are 800 and it becomes 0.
    QTest::newRow("right edge beyond 32 bits")
        << QByteArray("Left=2147483000\nTop=100\nWidth=1000\nHeight=300")
        << QRect(area.right() - qMin(1000, area.width()) + 1, 100, qMin(1000, area.width()), 300);
    // Sizes below the minimum are raised to 270 x 210, and negative ones are treated the same way.
    // The position is valid and stays.
    QTest::newRow("negative sizes") << QByteArray("Left=10\nTop=10\nWidth=-500\nHeight=-2147483648")
                                    << QRect(10, 10, 270, 210);
    QTest::newRow("most negative everything")
        << QByteArray("Left=-2147483648\nTop=-2147483648\nWidth=-2147483648\nHeight=-2147483648")
        << QRect(area.topLeft(), QSize(270, 210));
    // Numbers may be written in hex: 0x200 by 0x100 is 512 x 256 and 0x10 is 16. Only the left
    // edge is out of range and moves.
    QTest::newRow("hex beyond the screen") << QByteArray("Left=0x7FFFFF00\nTop=0x10\nWidth=0x200\nHeight=0x100")
                                           << QRect(area.right() - 511, 16, 512, 256);
    QTest::newRow("title bar above the screen") << QByteArray("Left=100\nTop=-50\nWidth=400\nHeight=300")
                                                << QRect(100, area.top(), 400, 300);
}

void TstWindowSettings::boundsComeOntoTheScreen()
{
    QFETCH(QByteArray, position);
    QFETCH(QRect, expected);
    TWindowFixture f;
    QVERIFY(f.window->close());
    WriteFile(f.IniPath(), "[Position]\n" + position + "\n");
    TRestart again(f.IniPath());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Retried for a while, since the window system may apply the move and size after the window is
    // already exposed.
    QTRY_COMPARE(again.window->frameGeometry(), expected);
    QVERIFY(area.contains(again.window->frameGeometry()));
    again.parts.Timer()->stop();
}

void TstWindowSettings::placementAmongScreens_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("expected");
    // Two screens side by side: 1024 x 768, then 1280 x 1024 to its right.
    QTest::newRow("wholly on the second screen") << QRect(1100, 500, 600, 400) << QRect(1100, 500, 600, 400);
    // The window spans x 900 to 1299, with 124 columns on the first screen and 276 on the second,
    // so it goes to the second and its left edge moves to 1024.
    QTest::newRow("across both: onto the one it covers more") << QRect(900, 100, 400, 300)
                                                              << QRect(1024, 100, 400, 300);
    QTest::newRow("below the first, beside the second's bottom") << QRect(100, 900, 400, 300)
                                                                 << QRect(100, 468, 400, 300);
    // The right edge of the second screen is 1024 + 1280 = 2304, and 2304 - 400 gives 1904.
    QTest::newRow("far right of both") << QRect(5000, 200, 400, 300) << QRect(1904, 200, 400, 300);
    // Coverage is measured by area before the size is cut: 1014 x 758 = 768612 on the first screen
    // against 986 x 900 = 887400 on the second. The second wins, the width shrinks to 1280, and
    // the height of 900 fits as it is.
    QTest::newRow("larger than the screen it is on") << QRect(10, 10, 2000, 900) << QRect(1024, 10, 1280, 900);
}

void TstWindowSettings::placementAmongScreens()
{
    QFETCH(QRect, stored);
    QFETCH(QRect, expected);
    // The screen areas are passed in, so several screens can be tested on a machine that has one.
    const QList<QRect> areas{QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 1024)};
    const TStoredBounds bounds{stored.left(), stored.top(), stored.width(), stored.height()};
    QCOMPARE(PlaceOnScreen(bounds, areas, QSize(270, 210)), expected);
}

void TstWindowSettings::writeFailure_data()
{
    QTest::addColumn<bool>("closeAnyway");
    QTest::newRow("OK closes anyway") << true;
    QTest::newRow("Cancel stays") << false;
}

void TstWindowSettings::writeFailure()
{
    QFETCH(bool, closeAnyway);
    TWindowFixture f;
    TMainWindow &w = *f.window;
    const TWindowParts parts(w);
    QVERIFY(QDir().mkdir(f.IniPath())); // a directory where the file should be
    QString asked;
    // Stands in for the error box: the returned value is the user's answer, true for OK and false
    // for Cancel, and it decides whether the close goes through.
    SetErrorDialogHandler([&](QWidget *, const QString &text) {
        asked = text;
        return closeAnyway;
    });
    parts.BtnStart()->click();
    QCOMPARE(w.close(), closeAnyway);
    QCOMPARE(asked, QStringLiteral("Unable to write to ") + f.IniPath() + QStringLiteral("\nIt could not be read: Is a directory"));
    QCOMPARE(w.isVisible(), !closeAnyway);
    // Staying leaves the window idle with an empty prompt.
    QCOMPARE(w.Game().Phase(), TPhase::Idle);
    QCOMPARE(f.Prompt(), QString());
}

void TstWindowSettings::closeBoxDuringAMelodySilencesAndSaves()
{
    TWindowFixture f;
    TMainWindow &w = *f.window;
    const TWindowParts parts(w);
    Settings.PlayTunes = true;
    parts.BtnStart()->click();
    // Steps the game by hand instead of waiting for the timer, so a tone is sounding at a known
    // moment.
    w.Game().TimerTimer();
    QVERIFY(f.tones.Events.back().Hz != 0);
    QVERIFY(w.close()); // the close box: no closing tune on this path
    // A frequency of 0 is silence, so the last recorded event must be the one that ends the tone.
    QCOMPARE(f.tones.Events.back().Hz, 0);
    QVERIFY(QFile::exists(f.IniPath()));
    QVERIFY(w.Game().Melody().Text().empty());
}

void TstWindowSettings::hostileFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QVariant>("shown");
    // Without a file: Arial of 13 pixels, toolbar and hints on, eight keys.
    QTest::newRow("largest size keeps the font") << QByteArray("[Font]\nSize=2147483647\n") << "pixels" << QVariant(13);
    QTest::newRow("smallest size keeps the font") << QByteArray("[Font]\nSize=-2147483648\n") << "pixels" << QVariant(13);
    QTest::newRow("hex size of all ones") << QByteArray("[Font]\nSize=0xFFFFFFFF\n") << "pixels" << QVariant(13);
    QTest::newRow("overflowing size") << QByteArray("[Font]\nSize=99999999999\n") << "pixels" << QVariant(13);
    // 400 points is the upper limit: 400 * 96 / 72 = 533.3, shown as 533. The next row, 401, is
    // refused outright and not cut down to 400.
    QTest::newRow("largest size taken") << QByteArray("[Font]\nSize=400\n") << "pixels" << QVariant(533);
    QTest::newRow("one more is not") << QByteArray("[Font]\nSize=401\n") << "pixels" << QVariant(13);
    // Byte E9 is é in code page 1252. Read as UTF-8 it would be an invalid sequence and the name
    // would be lost.
    QTest::newRow("cp1252 face") << QByteArray("[Font]\nName=Caf\xe9 Sans\n") << "family" << QVariant(QString::fromUtf8("Café Sans"));
    QTest::newRow("markup face is a name") << QByteArray("[Font]\nName=<b>Arial</b>\n") << "family" << QVariant("<b>Arial</b>");
    QTest::newRow("CR-only file") << QByteArray("[Options]\rToolbar=0\rKeyCount=5\r") << "keys" << QVariant(5);
    QTest::newRow("CR-only toolbar") << QByteArray("[Options]\rToolbar=0\rKeyCount=5\r") << "toolbar" << QVariant(false);
    QTest::newRow("mixed line ends") << QByteArray("[Options]\r\nHints=0\rKeyCount=4\n") << "keys" << QVariant(4);
    QTest::newRow("hints of -1 are on") << QByteArray("[Options]\nHints=-1\n") << "hints" << QVariant(true);
    // The length is given because the text contains a NUL, at which a plain C string would end.
    // The literal is split so that \0 and 5 are not read together as one octal escape. The 29
    // bytes stop after "Hints=0", so the last line has no newline.
    QTest::newRow("NUL bytes") << QByteArray("[Options]\nKeyCount=\0"
                                             "5\nHints=0\n",
                                             29)
                               << "keys" << QVariant(8);
    // One more than a signed 32-bit number can hold. It counts as unreadable and yields the
    // default of 8, unlike 42, which is a readable number and becomes 10.
    QTest::newRow("key count of 2^31") << QByteArray("[Options]\nKeyCount=2147483648\n") << "keys" << QVariant(8);
}

void TstWindowSettings::hostileFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, what);
    QFETCH(QVariant, shown);
    TWindowFixture f;
    QVERIFY(f.window->close());
    WriteFile(f.IniPath(), file);
    TRestart again(f.IniPath());
    TMainWindow &r = *again.window;
    const TWindowParts rParts(r);
    rParts.Timer()->stop();
    // Counts the keys on the panel instead of trusting Settings, so the row checks what the user
    // sees. isVisibleTo asks about the key's own state relative to the window.
    int keys = 0;
    for (int i = 1; i <= 10; ++i)
        keys += rParts.PnlKeys()->Key(i)->isVisibleTo(&r) ? 1 : 0;
    // The column "what" picks the property to compare; anything not named here, such as "keys",
    // falls through to the key count.
    const QVariant actual = what == "pixels"    ? QVariant(rParts.WindowFont().pixelSize())
                            : what == "family"  ? QVariant(rParts.WindowFont().family())
                            : what == "toolbar" ? QVariant(rParts.ToolBar()->isVisibleTo(&r))
                            : what == "hints"   ? QVariant(rParts.ShowHint())
                                                : QVariant(keys);
    QCOMPARE(actual, shown);
    // The next save writes what the window shows, and a restart shows it again.
    QVERIFY(r.close());
    // The second window is closed but still alive in again, so its font can be compared with that
    // of the third.
    TRestart third(f.IniPath());
    QCOMPARE(third.parts.WindowFont().pixelSize(), rParts.WindowFont().pixelSize());
    QCOMPARE(third.parts.WindowFont().family(), rParts.WindowFont().family());
    QCOMPARE(Settings.KeyCount, std::uint8_t(keys));
    third.parts.Timer()->stop();
}

void TstWindowSettings::unattendedCloseNeverWaits_data()
{
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("open"); // what is on screen when the close is asked for
    QTest::newRow("saved") << true << "nothing";
    QTest::newRow("not saved") << false << "nothing";
    QTest::newRow("not saved, a dialog open") << false << "dialog";
    QTest::newRow("not saved, the error box of a close box open") << false << "error box";
}

void TstWindowSettings::unattendedCloseNeverWaits()
{
    QFETCH(bool, writable);
    QFETCH(QString, open);
    TWindowFixture f;
    TMainWindow &w = *f.window;
    const TWindowParts parts(w);
    const QByteArray old = "[Options]\nSpeed=3\n";
    WriteFile(f.IniPath(), old);
    if (!writable)
        QVERIFY(QFile::setPermissions(f.IniPath(), QFile::ReadOwner));
    int asked = 0;
    // A box stands for itself: a modal loop the unattended close must end.
    const auto box = [&w] {
        QDialog dialog(&w);
        dialog.setModal(true);
        return dialog.exec();
    };
    SetErrorDialogHandler([&](QWidget *, const QString &) {
        // The counter goes up on each call because it stands before the &&. Only the first call
        // opens a box, and the timer is set beforehand so that it fires inside that box's loop.
        if (++asked == 1 && open == "error box") {
            QTimer::singleShot(0, &w, [&w] { w.CloseUnattended(); });
            return box() == QDialog::Accepted;
        }
        return false;
    });

    if (open == "error box") {
        QVERIFY(!w.close()); // the box is dismissed by the unattended close: Cancel
        QCOMPARE(asked, 1);
    } else if (open == "dialog") {
        QTimer::singleShot(0, &w, [&w] { w.CloseUnattended(); });
        QCOMPARE(box(), int(QDialog::Rejected));
    } else {
        w.CloseUnattended();
    }
    QTRY_VERIFY(!w.isVisible());
    // The single question comes from the ordinary close; the unattended close must not add one of
    // its own, even when it cannot save.
    QCOMPARE(asked, open == "error box" ? 1 : 0);
    QCOMPARE(w.ExitStatus(), writable ? 0 : 1);
    QFile file(f.IniPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray now = file.readAll();
    // Holds in both directions: a save that works changes the file, and one that fails leaves the
    // old content whole, not truncated.
    QCOMPARE(now == old, !writable);
    QFile::setPermissions(f.IniPath(), QFile::ReadOwner | QFile::WriteOwner);
}

void TstWindowSettings::writeErrorBoxShowsThePathAsText()
{
    TWindowFixture f;
    // "<b>x</b>" is a folder "<b>x<" with a file "b>" in it, so the write fails.
    const QString dir = QFileInfo(f.IniPath()).absolutePath() + "/<b>x<";
    QVERIFY(QDir().mkpath(dir));
    WriteFile(dir + "/b>", "");
    TRestart there(dir + "/b>/cantorel.ini");
    TSeenBox seen;
    // No handler is set in this test, so the close opens the real box. Rejecting it counts as
    // Cancel, which is why close() returns false.
    ReadNextBox(there.window.get(), seen);
    QVERIFY(!there.window->close());
    QCOMPARE(seen.text, "Unable to write to " + dir + "/b>/cantorel.ini\nIt could not be read: Not a directory");
    QCOMPARE(seen.format, Qt::PlainText);
}

void TstWindowSettings::plainMessagesShowTextAsText()
{
    TWindowFixture f;
    SetPlainMessageHandler({}); // the real box
    TSeenBox seen;
    ReadNextBox(f.window.get(), seen);
    // Blocks until the queued lambda rejects the box, so seen is filled by the time this returns.
    ShowPlainMessage(f.window.get(), QStringLiteral("<a href=x>link</a>"));
    QCOMPARE(seen.text, QStringLiteral("<a href=x>link</a>"));
    QCOMPARE(seen.format, Qt::PlainText);
}

// Supplies a main() that creates the application object before running the slots. The moc output
// is included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstWindowSettings)
#include "tst_window_settings.moc"
