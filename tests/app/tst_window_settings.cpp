// The settings file as the window meets it: created on close, read at the
// next start, and a failed write that lets the user stay.
#include "app/font_dialog.h"
#include "app/forms.h"
#include "app/status_bar.h"
#include "app/window_placement.h"
#include "settings/settings_file.h"
#include "text/string_table.h"
#include "ui/error_dialog.h"
#include "window_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

namespace {
QStringList FileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void WriteFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// A second start of the program on the same file.
struct TRestart {
    std::unique_ptr<TMainWindow> window;
    explicit TRestart()
    {
        window = std::make_unique<TMainWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
};
} // namespace

class TestWindowSettings : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Settings = DefaultSettings;
        Language = 0;
    }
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
};

void TestWindowSettings::noFileMeansDefaultsAndCloseCreatesIt()
{
    TWindowFixture f(true);
    TMainWindow &w = *f.window;
    QVERIFY(!QFile::exists(f.IniPath()));
    QCOMPARE(IniFileName, f.IniPath());
    QCOMPARE(Settings, DefaultSettings);
    QCOMPARE(int(Language), 0);
    QCOMPARE(w.WindowFont().family(), QStringLiteral("Arial"));
    QCOMPARE(w.WindowFont().pixelSize(), 13);

    QVERIFY(w.close());
    const QStringList keys = [&] {
        QStringList names;
        for (const QString &line : FileLines(f.IniPath()))
            names << line.section(QLatin1Char('='), 0, 0).trimmed();
        return names;
    }();
    QCOMPARE(keys, (QStringList{"[Position]", "Left", "Top", "Width", "Height", "[Font]", "Name", "Size", "Color",
                                "Bold", "Italic", "[Options]", "Toolbar", "Hints", "KeyCount", "FixedStart",
                                "PlayTunes", "BlackKeys", "Speed", "Language"}));
    const QStringList lines = FileLines(f.IniPath());
    QVERIFY(lines.contains(QStringLiteral("Name=Arial")));
    QVERIFY(lines.contains(QStringLiteral("Size=10")));
    QVERIFY(lines.contains(QStringLiteral("Color=-2147483640")));
    QVERIFY(lines.contains(QStringLiteral("KeyCount=8")));
    QVERIFY(lines.contains(QStringLiteral("Speed=12")));
    QCOMPARE(f.Prompt(), QString()); // the close request clears the prompt
}

void TestWindowSettings::roundTrip()
{
    TWindowFixture f;
    TMainWindow &w = *f.window;
    w.resize(640, 420);
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(16); // 12 points
    font.setItalic(true);
    font.setUnderline(true); // not stored: comes back without it
    w.FontDialog->SetFont(font);
    w.FontDialog->SetColor(0x00800000); // navy
    w.ApplyFont();
    w.MnuOptToolBarClick();
    w.MnuOptHintsClick();
    Settings = TGameSettings{5, false, false, false, 20};
    w.ApplyLanguage(1);
    const QSize size = w.frameGeometry().size();
    QVERIFY(w.close());

    Settings = {};
    Language = 0;
    TRestart again;
    TMainWindow &r = *again.window;
    QCOMPARE(r.frameGeometry().size(), size);
    QCOMPARE(r.WindowFont().family(), QStringLiteral("Liberation Serif"));
    QCOMPARE(r.WindowFont().pixelSize(), 16);
    QVERIFY(r.WindowFont().italic());
    QVERIFY(!r.WindowFont().bold());
    QVERIFY(!r.WindowFont().underline());
    QCOMPARE(r.FontDialog->Color(), TColor(0x00800000));
    QVERIFY(!r.ToolBar->isVisibleTo(&r));
    QVERIFY(!r.ShowHint());
    QVERIFY(!r.BtnHints->isChecked());
    QCOMPARE(Settings, (TGameSettings{5, false, false, false, 20}));
    QCOMPARE(int(Language), 1);
    QCOMPARE(r.windowTitle(), QStringLiteral("Kantorel"));
    QVERIFY(r.BtnLangNL->isChecked());
    QVERIFY(r.Key(5)->isVisible());
    QVERIFY(!r.Key(6)->isVisible());
    QCOMPARE(r.Game().Phase(), 0); // tunes off: a silent start
    r.Timer->stop();
}

void TestWindowSettings::tunesOffInTheFileMeansASilentStart()
{
    TWindowFixture f;
    QVERIFY(f.window->close());
    WriteFile(f.IniPath(), "[Options]\nPlayTunes=0\n");
    TRestart again;
    QCOMPARE(again.window->Game().Phase(), 0);
    QVERIFY(!again.window->Timer->isActive());
    WriteFile(f.IniPath(), "[options]\nplaytunes=1\n");
    TRestart third;
    QCOMPARE(third.window->Game().Phase(), 1);
    third.window->Timer->stop();
}

void TestWindowSettings::repairsWhatAHandEditBroke()
{
    TWindowFixture f;
    QVERIFY(f.window->close());
    WriteFile(f.IniPath(), "[Font]\nSize=-4\nName=\n[Options]\nKeyCount=42\nSpeed=0\nLanguage=7\n");
    TRestart again;
    TMainWindow &r = *again.window;
    QCOMPARE(int(Settings.KeyCount), 10);
    QCOMPARE(int(Settings.Speed), 1);
    QCOMPARE(int(Language), 0);
    QCOMPARE(r.WindowFont().pixelSize(), 13); // a nonsense size keeps the current one
    QCOMPARE(r.WindowFont().family(), QStringLiteral("Arial"));
    QVERIFY(r.Key(10)->isVisible());
    r.Timer->stop();
}

// Hand-edited or foreign bounds, as 32-bit values: the window comes out on
// the screen, no larger than it, its title bar within reach.
void TestWindowSettings::boundsComeOntoTheScreen_data()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::addColumn<QByteArray>("position");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("on the screen: as read") << QByteArray("Left=30\nTop=40\nWidth=400\nHeight=300")
                                            << QRect(30, 40, 400, 300);
    QTest::newRow("off every screen") << QByteArray("Left=-30000\nTop=40000\nWidth=400\nHeight=300")
                                      << QRect(area.left(), area.bottom() - 299, 400, 300);
    QTest::newRow("all at the 32-bit limit")
        << QByteArray("Left=2147483647\nTop=2147483647\nWidth=2147483647\nHeight=2147483647") << area;
    QTest::newRow("right edge beyond 32 bits")
        << QByteArray("Left=2147483000\nTop=100\nWidth=1000\nHeight=300")
        << QRect(area.right() - qMin(1000, area.width()) + 1, 100, qMin(1000, area.width()), 300);
    QTest::newRow("negative sizes") << QByteArray("Left=10\nTop=10\nWidth=-500\nHeight=-2147483648")
                                    << QRect(10, 10, 270, 210);
    QTest::newRow("most negative everything")
        << QByteArray("Left=-2147483648\nTop=-2147483648\nWidth=-2147483648\nHeight=-2147483648")
        << QRect(area.topLeft(), QSize(270, 210));
    QTest::newRow("hex beyond the screen") << QByteArray("Left=0x7FFFFF00\nTop=0x10\nWidth=0x200\nHeight=0x100")
                                           << QRect(area.right() - 511, 16, 512, 256);
    QTest::newRow("title bar above the screen") << QByteArray("Left=100\nTop=-50\nWidth=400\nHeight=300")
                                                << QRect(100, area.top(), 400, 300);
}

void TestWindowSettings::boundsComeOntoTheScreen()
{
    QFETCH(QByteArray, position);
    QFETCH(QRect, expected);
    TWindowFixture f;
    QVERIFY(f.window->close());
    WriteFile(f.IniPath(), "[Position]\n" + position + "\n");
    TRestart again;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QTRY_COMPARE(again.window->frameGeometry(), expected);
    QVERIFY(area.contains(again.window->frameGeometry()));
    again.window->Timer->stop();
}

void TestWindowSettings::placementAmongScreens_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("expected");
    // Two screens side by side: 1024 x 768, then 1280 x 1024 to its right.
    QTest::newRow("wholly on the second screen") << QRect(1100, 500, 600, 400) << QRect(1100, 500, 600, 400);
    QTest::newRow("across both: onto the one it covers more") << QRect(900, 100, 400, 300)
                                                              << QRect(1024, 100, 400, 300);
    QTest::newRow("below the first, beside the second's bottom") << QRect(100, 900, 400, 300)
                                                                 << QRect(100, 468, 400, 300);
    QTest::newRow("far right of both") << QRect(5000, 200, 400, 300) << QRect(1904, 200, 400, 300);
    QTest::newRow("larger than the screen it is on") << QRect(10, 10, 2000, 900) << QRect(1024, 10, 1280, 900);
}

void TestWindowSettings::placementAmongScreens()
{
    QFETCH(QRect, stored);
    QFETCH(QRect, expected);
    const QList<QRect> areas{QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 1024)};
    const TStoredBounds bounds{stored.left(), stored.top(), stored.width(), stored.height()};
    QCOMPARE(PlaceOnScreen(bounds, areas, QSize(270, 210)), expected);
}

void TestWindowSettings::writeFailure_data()
{
    QTest::addColumn<bool>("closeAnyway");
    QTest::newRow("OK closes anyway") << true;
    QTest::newRow("Cancel stays") << false;
}

void TestWindowSettings::writeFailure()
{
    QFETCH(bool, closeAnyway);
    TWindowFixture f;
    TMainWindow &w = *f.window;
    QVERIFY(QDir().mkdir(f.IniPath())); // a directory where the file should be
    QString asked;
    SetErrorDialogHandler([&](QWidget *, const QString &text) {
        asked = text;
        return closeAnyway;
    });
    w.BtnStart->click();
    QCOMPARE(w.close(), closeAnyway);
    QCOMPARE(asked, QStringLiteral("Unable to write to ") + f.IniPath());
    QCOMPARE(w.isVisible(), !closeAnyway);
    // Staying leaves the window idle with an empty prompt.
    QCOMPARE(w.Game().Phase(), 0);
    QCOMPARE(f.Prompt(), QString());
}

void TestWindowSettings::closeBoxDuringAMelodySilencesAndSaves()
{
    TWindowFixture f;
    TMainWindow &w = *f.window;
    Settings.PlayTunes = true;
    w.BtnStart->click();
    w.TimerTimer();
    QVERIFY(f.tones.events.back().hz != 0);
    QVERIFY(w.close()); // the close box: no closing tune on this path
    QCOMPARE(f.tones.events.back().hz, 0);
    QVERIFY(QFile::exists(f.IniPath()));
    QVERIFY(w.Game().Melody().Text().empty());
}

QTEST_MAIN(TestWindowSettings)
#include "tst_window_settings.moc"
