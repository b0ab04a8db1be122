/*
 * Checks the main window from outside: its controls as first shown, its fonts, the layout of keys
 * and panels at many sizes, and the keyboard's way to the notes and the Start button. Each test
 * builds its own window, mostly through TWindowFixture, and reaches the controls by object name or
 * through TWindowParts. Settings is shared by the whole program, so a test that changes it does so
 * after building the fixture and then calls LayoutKeys to make it count. Notes are never listened
 * to: the fixture's tones record them in Events, and the tests read that list.
 */
#include "app/font_dialog.h"
#include "app/main_window.h"
#include "app/piano_key.h"
#include "app/status_bar.h"
#include "text/string_table.h"
#include "window_fixture.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

// QtTest runs each slot here as a test and calls it once for every row of the slot with the same
// name and "_data". The names must therefore change in pairs.
class TstMainWindow : public QObject {
    Q_OBJECT
private slots:
    void toolbarButtons_data();
    void toolbarButtons();
    void menuItems_data();
    void menuItems();
    void panelsAndStatusBar();
    void focusAndTabOrder();
    void fontRule();
    void statusBarKeepsItsOwnFont_data();
    void statusBarKeepsItsOwnFont();

    void layout_data();
    void layout();
    void blackKeysCoverTheUpperPart();
    void resizeBeforeTheKeyboardStageChangesNothing();
    void captionsBeforeTheFirstShowAreTheTables();
    void everyResizeLaysOut_data();
    void everyResizeLaysOut();

    void digitAccelerators_data();
    void digitAccelerators();
    void heldDigitIsOnePress_data();
    void heldDigitIsOnePress();
    void startLetter_data();
    void startLetter();

private:
    // Kept out of the slots so that QtTest does not run it as a test.
    void pressesOf(TWindowFixture &f, int expectedKey);
};

// The rows describe a window just opened in English: of the two language buttons, both checkable,
// only the English one is down, and the hints are on.
void TstMainWindow::toolbarButtons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("down");
    QTest::newRow("exit") << "BtnExit" << QRect(5, 2, 20, 20) << "Exit" << false << false;
    QTest::newRow("hints") << "BtnHints" << QRect(30, 2, 20, 20) << "Hints" << true << true;
    QTest::newRow("font") << "BtnFont" << QRect(51, 2, 20, 20) << "Font" << false << false;
    QTest::newRow("settings") << "BtnSetting" << QRect(71, 2, 20, 20) << "Settings" << false << false;
    QTest::newRow("english") << "BtnLangUS" << QRect(95, 2, 30, 20) << "English" << true << true;
    QTest::newRow("dutch") << "BtnLangNL" << QRect(126, 2, 30, 20) << "Nederlands" << true << false;
    QTest::newRow("rules") << "BtnHelp" << QRect(160, 2, 20, 20) << "Rules" << false << false;
}

void TstMainWindow::toolbarButtons()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, hint);
    QFETCH(bool, checkable);
    QFETCH(bool, down);
    TWindowFixture f;
    auto *button = f.window->findChild<QToolButton *>(name);
    QVERIFY(button);
    // The geometry checked next is relative to the parent, so the rectangles in the table hold
    // only while the toolbar is that parent.
    QCOMPARE(button->parentWidget(), f.parts.ToolBar());
    QCOMPARE(button->geometry(), geometry);
    QCOMPARE(button->toolTip(), hint);
    QCOMPARE(button->isCheckable(), checkable);
    QCOMPARE(button->isChecked(), down);
    // A click on a tool button must leave the focus where it was, on Start or on a piano key.
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    // The picture compiled in, at the size the button shows, and not blank.
    const QImage picture = button->icon().pixmap(button->iconSize()).toImage();
    // An icon that failed to load gives a picture of 0 x 0 and stops here. Without this check the
    // count below would pass it, as 0 opaque pixels are enough for a width of 0.
    QCOMPARE(picture.size(), button->iconSize());
    int opaque = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            opaque += qAlpha(picture.pixel(x, y)) == 255;
    // The bar is one row's worth of fully opaque pixels: a picture 16 wide needs 16 of them,
    // wherever they lie.
    QVERIFY2(opaque >= picture.width(), qPrintable(QString::number(opaque)));
}

// The captions include the ampersand that marks the Alt letter, so a moved mnemonic fails too. An
// empty QKeySequence means that the item must have no shortcut.
void TstMainWindow::menuItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::newRow("start") << "MnuGameStart"
                           << "&Start" << QKeySequence(Qt::Key_F2);
    QTest::newRow("exit") << "MnuGameExit"
                          << "E&xit" << QKeySequence(Qt::ALT | Qt::Key_X);
    QTest::newRow("toolbar") << "MnuOptToolBar"
                             << "&Toolbar" << QKeySequence();
    QTest::newRow("hints") << "MnuOptHints"
                           << "&Hints" << QKeySequence();
    QTest::newRow("font") << "MnuOptFont"
                          << "&Font" << QKeySequence();
    QTest::newRow("settings") << "MnuOptSetting"
                              << "Game &settings..." << QKeySequence(Qt::Key_F3);
    QTest::newRow("english") << "MnuOptLangUS"
                             << "&English" << QKeySequence();
    QTest::newRow("dutch") << "MnuOptLangNL"
                           << "&Nederlands" << QKeySequence();
    QTest::newRow("rules") << "MnuHelpRules"
                           << "&Rules" << QKeySequence(Qt::Key_F1);
    QTest::newRow("about") << "MnuHelpAbout"
                           << "&About" << QKeySequence();
}

void TstMainWindow::menuItems()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    TWindowFixture f;
    // Found by object name among all descendants of the window, so renaming an action in the
    // window breaks its row here.
    auto *item = f.window->findChild<QAction *>(name);
    QVERIFY(item);
    QCOMPARE(item->text(), caption);
    QCOMPARE(item->shortcut(), shortcut);
}

void TstMainWindow::panelsAndStatusBar()
{
    TWindowFixture f;
    TMainWindow &w = *f.window;
    const TWindowParts parts(w);
    QCOMPARE(w.windowTitle(), QStringLiteral("Cantorel"));
    // These four bar heights return in the height sum of captionsBeforeTheFirstShowAreTheTables;
    // change them together.
    QCOMPARE(parts.ToolBar()->height(), 24);
    QCOMPARE(parts.PnlPrompt()->height(), 32);
    QCOMPARE(parts.PnlStart()->height(), 40);
    QCOMPARE(parts.StatusBar()->height(), 26);
    QCOMPARE(parts.BtnStart()->text(), QStringLiteral("&Start"));
    QCOMPARE(parts.BtnStart()->pos(), QPoint(8, 4));
    QCOMPARE(f.Prompt(), QStringLiteral("Press Start to begin"));
    // Qt's default coarse timer may be off by about 5 percent of its interval; the precise type
    // keeps to milliseconds.
    QCOMPARE(parts.Timer()->timerType(), Qt::PreciseTimer);
    QVERIFY(!parts.Timer()->isActive());

    // Read by the number of the TStatusPanel, so the rows must keep the order of that enum, and a
    // new panel needs a row in its own place.
    const struct {
        int width;
        Qt::Alignment alignment;
        bool lowered;
        const char *text;
    } panels[] = {{24, Qt::AlignHCenter, true, ""}, {40, Qt::AlignLeft, false, "notes"}, {40, Qt::AlignRight, false, "Score:"}, {24, Qt::AlignHCenter, true, ""}, {70, Qt::AlignRight, false, "Best score:"}, {24, Qt::AlignHCenter, true, ""}, {50, Qt::AlignLeft, false, " "}};
    for (int i = 0; i < StatusPanelCount; ++i) {
        QLabel *panel = parts.StatusBar()->Panel(TStatusPanel(i));
        QCOMPARE(panel->width(), panels[i].width);
        // The mask drops the vertical alignment bits, which the table does not describe.
        QCOMPARE(panel->alignment() & Qt::AlignHorizontal_Mask, panels[i].alignment);
        QCOMPARE(panel->frameShadow() == QFrame::Sunken && panel->frameShape() == QFrame::Panel, panels[i].lowered);
        QCOMPARE(panel->text(), QString::fromLatin1(panels[i].text));
    }
}

// Each Tab goes to whatever holds the focus at that moment, so one wrong step fails the walk at
// once. Keys 9 and 10 are hidden with eight keys in play, and the step from key 8 back to Start
// shows that they are passed over.
void TstMainWindow::focusAndTabOrder()
{
    TWindowFixture f;
    TMainWindow &w = *f.window;
    const TWindowParts parts(w);
    QCOMPARE(QApplication::focusWidget(), parts.BtnStart());
    // Tab walks Start, then the keys in play; nothing else takes the focus.
    QWidget *expected[] = {parts.PnlKeys()->Key(1), parts.PnlKeys()->Key(2), parts.PnlKeys()->Key(3), parts.PnlKeys()->Key(4), parts.PnlKeys()->Key(5), parts.PnlKeys()->Key(6), parts.PnlKeys()->Key(7), parts.PnlKeys()->Key(8),
                           parts.BtnStart()};
    for (QWidget *next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void TstMainWindow::fontRule()
{
    TWindowFixture f;
    TMainWindow &w = *f.window;
    const TWindowParts parts(w);
    // The window takes the font dialog's font, not its design font.
    QCOMPARE(parts.WindowFont().family(), QStringLiteral("Arial"));
    QCOMPARE(parts.WindowFont().pixelSize(), 13);
    QCOMPARE(parts.BtnStart()->font().family(), QStringLiteral("Arial"));
    QCOMPARE(parts.PnlKeys()->Key(1)->font().pixelSize(), 13);
    // The status bar keeps its own font whatever the window gets.
    QFont large(QStringLiteral("Liberation Serif"));
    // Sized in pixels, so the numbers compared do not depend on the screen's resolution.
    large.setPixelSize(20);
    parts.FontDialog()->SetFont(large);
    // The new font reaches the controls through ApplyFont, so the checks come after it. Start must
    // follow to 20 pixels while the status bar stays at 13.
    parts.ApplyFont();
    QCOMPARE(parts.BtnStart()->font().pixelSize(), 20);
    QCOMPARE(parts.StatusBar()->Panel(TStatusPanel::NotesLabel)->font().family(), QStringLiteral("Arial Narrow"));
    QCOMPARE(parts.StatusBar()->Panel(TStatusPanel::NotesLabel)->font().pixelSize(), 13);
}

// Each row loads the window's font with other attributes, because a status bar that resets only
// family and size would still inherit the rest, such as bold, underline or stretch.
void TstMainWindow::statusBarKeepsItsOwnFont_data()
{
    QTest::addColumn<QFont>("windowFont");
    QTest::addColumn<TColor>("windowColor");
    auto font = [](const char *family, int pixels) {
        QFont f(QString::fromLatin1(family));
        f.setPixelSize(pixels);
        return f;
    };
    QFont boldItalic = font("Liberation Serif", 13);
    boldItalic.setBold(true);
    boldItalic.setItalic(true);
    // A TColor holds red in its lowest byte, so 0x0000FF is red and 0xFF0000 is blue, the reverse
    // of the usual RGB notation.
    QTest::newRow("bold italic red") << boldItalic << TColor(0x0000FF);
    QFont lined = font("Liberation Mono", 20);
    lined.setUnderline(true);
    lined.setStrikeOut(true);
    QTest::newRow("large, underlined, struck out, blue") << lined << TColor(0xFF0000);
    // The font chooser names a style as well as setting weight and slant.
    QFont styled = font("DejaVu Sans", 16);
    // A style name can outweigh weight and slant when Qt looks for a font, so resetting those two
    // alone would not undo it. The test therefore wants styleName() empty as well.
    styled.setStyleName(QStringLiteral("Bold Oblique"));
    QTest::newRow("style by name, green") << styled << TColor(0x008000);
    QFont heavy = font("Liberation Sans", 9);
    heavy.setWeight(QFont::Black);
    heavy.setStretch(QFont::UltraExpanded);
    heavy.setCapitalization(QFont::AllUppercase);
    heavy.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    // This row leaves the colour at the system's text colour and is about the font alone.
    QTest::newRow("small, black, expanded, capitals") << heavy << clWindowText;
}

void TstMainWindow::statusBarKeepsItsOwnFont()
{
    QFETCH(QFont, windowFont);
    QFETCH(TColor, windowColor);
    TWindowFixture f;
    TMainWindow &w = *f.window;
    const TWindowParts parts(w);
    parts.FontDialog()->SetFont(windowFont);
    parts.FontDialog()->SetColor(windowColor);
    parts.ApplyFont();
    // Proves that the font got as far as the window; otherwise the status bar would pass simply
    // because nothing had changed.
    QCOMPARE(parts.BtnStart()->font().pixelSize(), windowFont.pixelSize()); // the window took it
    const QColor systemText = QApplication::palette().color(QPalette::WindowText);
    for (int i = 0; i < StatusPanelCount; ++i) {
        QLabel *panel = parts.StatusBar()->Panel(TStatusPanel(i));
        const QFont font = panel->font();
        QCOMPARE(font.family(), QStringLiteral("Arial Narrow"));
        QCOMPARE(font.pixelSize(), 13);
        QCOMPARE(font.weight(), QFont::Normal);
        QCOMPARE(font.style(), QFont::StyleNormal);
        QCOMPARE(font.styleName(), QString());
        QVERIFY(!font.underline() && !font.strikeOut() && !font.overline());
        // AnyStretch is 0, the value of a font for which no stretch was ever set. Normal stretch
        // would be 100.
        QCOMPARE(font.stretch(), int(QFont::AnyStretch));
        QCOMPARE(font.capitalization(), QFont::MixedCase);
        QCOMPARE(font.letterSpacing(), 0.0);
        // What is drawn, not only what is asked for.
        const QFontInfo drawn(font);
        QVERIFY(!drawn.bold() && !drawn.italic());
        QCOMPARE(panel->palette().color(QPalette::WindowText), systemText);
    }
    // No pixel of the drawn labels takes the window's colour.
    parts.StatusBar()->SetPanelText(TStatusPanel::Notes, QStringLiteral("88"));
    const QImage shot = parts.StatusBar()->grab().toImage();
    const QColor windowText = parts.FontDialog()->QtColor(QApplication::palette());
    // If both colours are the same, rightly drawn labels contain it too and the search would prove
    // nothing. The match is exact: pixels blended at the edges of letters do not count.
    if (windowText != systemText)
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                QVERIFY2(shot.pixelColor(x, y) != windowText, qPrintable(QStringLiteral("at %1, %2").arg(x).arg(y)));
}

// For 8 keys, 490 div 8 gives white keys of 61, and 61 * 3 div 5 gives black keys of 36. A black
// key is centred on the boundary after its white key: the first boundary is at 8 + 61 = 69, so it
// starts at 69 - 18 = 51.
void TstMainWindow::layout_data()
{
    QTest::addColumn<int>("keyCount");
    QTest::addColumn<bool>("blackKeys");
    QTest::addColumn<int>("whiteWidth");
    QTest::addColumn<QList<int>>("blackLefts"); // -1: no black key after this white key
    QTest::addColumn<QList<int>>("blackWidths");
    // 498 x 207 key panel: w = (498 - 8) div n; white keys 191 high, black keys 3/5 of a white key.
    QTest::newRow("8 keys") << 8 << true << 61 << QList<int>{51, 112, -1, 234, 295, 356, -1, 478}
                            << QList<int>{36, 36, 0, 36, 36, 36, 0, 18};
    // With ten keys, key 8 is no longer the last, so its black key has the full width of 29.
    QTest::newRow("10 keys") << 10 << true << 49 << QList<int>{43, 92, -1, 190, 239, 288, -1, 386, 435, -1}
                             << QList<int>{29, 29, 0, 29, 29, 29, 0, 29, 29, 0};
    QTest::newRow("3 keys") << 3 << true << 163 << QList<int>{123, 286, -1} << QList<int>{97, 97, 0};
    QTest::newRow("no black keys") << 8 << false << 61 << QList<int>{-1, -1, -1, -1, -1, -1, -1, -1}
                                   << QList<int>{0, 0, 0, 0, 0, 0, 0, 0};
}

void TstMainWindow::layout()
{
    QFETCH(int, keyCount);
    QFETCH(bool, blackKeys);
    QFETCH(int, whiteWidth);
    QFETCH(QList<int>, blackLefts);
    QFETCH(QList<int>, blackWidths);
    TWindowFixture f;
    TMainWindow &w = *f.window;
    const TWindowParts parts(w);
    Settings.KeyCount = keyCount;
    Settings.BlackKeys = blackKeys;
    // The panel is set to the size that the table was worked out for, and LayoutKeys then applies
    // the two settings changed above.
    f.SetKeyPanelSize(498, 207);
    parts.LayoutKeys();

    for (int i = 1; i <= 10; ++i) {
        QCOMPARE(parts.PnlKeys()->Key(i)->isVisible(), i <= keyCount);
        // The lists hold only keyCount entries, so the hidden keys must be dealt with before
        // blackLefts is read.
        if (i > keyCount) {
            if (parts.PnlKeys()->BlackKey(i))
                QVERIFY(!parts.PnlKeys()->BlackKey(i)->isVisible());
            continue;
        }
        // Key 3 of 8 starts at 8 + 2 * 61 = 130. The height is the panel's 207 less 8 above and 8
        // below.
        QCOMPARE(parts.PnlKeys()->Key(i)->geometry(), QRect(8 + (i - 1) * whiteWidth, 8, whiteWidth, 191));
        TPanel *black = parts.PnlKeys()->BlackKey(i);
        if (blackLefts[i - 1] < 0) {
            QVERIFY(!black || !black->isVisible());
            continue;
        }
        QVERIFY(black && black->isVisible());
        QCOMPARE(black->geometry(), QRect(blackLefts[i - 1], 8, blackWidths[i - 1], 114));
    }
    QCOMPARE(parts.BtnStart()->width(), parts.PnlStart()->width() - 16);
    // Ten keys fill the panel exactly: 8 + 10 * 49 = 498. QRect::right() is the last pixel inside,
    // hence the 1 added.
    if (keyCount == 10)
        QCOMPARE(parts.PnlKeys()->Key(10)->geometry().right() + 1, 498);
}

void TstMainWindow::blackKeysCoverTheUpperPart()
{
    TWindowFixture f;
    TMainWindow &w = *f.window;
    const TWindowParts parts(w);
    // At this size the first black key covers x 51 to 86 and y 8 to 121, and white key 1 covers x
    // 8 to 68. The point (60, 20) is on both, while (60, 180) is below the black key.
    f.SetKeyPanelSize(498, 207);
    // Over a black key the click lands on the black key and presses nothing.
    QCOMPARE(parts.PnlKeys()->childAt(60, 20), parts.PnlKeys()->BlackKey(1));
    QTest::mouseClick(parts.PnlKeys()->BlackKey(1), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(f.tones.Events.empty());
    // Below it the white key takes the click.
    QCOMPARE(parts.PnlKeys()->childAt(60, 180), parts.PnlKeys()->Key(1));
    // Given in the key's own coordinates: (52, 170) is (60, 178) in the panel, just under the
    // black key.
    QTest::mouseClick(parts.PnlKeys()->Key(1), Qt::LeftButton, {}, QPoint(52, 170));
    QCOMPARE(f.tones.Events.size(), size_t(1));
    QCOMPARE(f.tones.Events[0].Hz, 523);
}

void TstMainWindow::resizeBeforeTheKeyboardStageChangesNothing()
{
    // No fixture is made here, so the settings left by an earlier test must be cleared by hand.
    Settings = DefaultSettings;
    TMainWindow w({}); // never shown: the keyboard stage has not run, no settings file is read
    const TWindowParts parts(w);
    // Taken before the resize, to show afterwards that neither the new size nor the direct call of
    // LayoutKeys moved the key.
    const QRect design = parts.PnlKeys()->Key(5)->geometry();
    w.resize(700, 500);
    parts.LayoutKeys();
    QVERIFY(!parts.PnlKeys()->KeysReady());
    QCOMPARE(parts.PnlKeys()->Key(5)->geometry(), design);
    QCOMPARE(design, QRect(8 + 4 * 48, 8, 48, 193));
}

void TstMainWindow::captionsBeforeTheFirstShowAreTheTables()
{
    {
        // The guard is declared before the window and so outlives it. The block ends both before
        // the English window is built, which must find English as the language again.
        const TLanguageGuard guard(TLanguage::Dutch);
        TMainWindow dutch({}); // never shown
        const TWindowParts parts(dutch);
        const TLanguage nl = TLanguage::Dutch;
        // The language is passed explicitly, so the expected text does not depend on the current
        // language.
        QCOMPARE(parts.MnuOptToolBar()->text(), GetText(TText::MnuOptToolBar, nl));
        QCOMPARE(parts.MnuOptFont()->text(), GetText(TText::MnuOptFont, nl));
        QCOMPARE(parts.MnuHelp()->title(), GetText(TText::MnuHelp, nl));
        QCOMPARE(parts.BtnStart()->text(), GetText(TText::BtnStart, nl));
        QCOMPARE(parts.BtnSetting()->toolTip(), GetText(TText::HintSetting, nl));
        QCOMPARE(parts.StatusBar()->PanelText(TStatusPanel::NotesLabel), GetText(TText::StatusNotes, nl));
    }
    TMainWindow english({});
    const TWindowParts englishParts(english);
    QCOMPARE(englishParts.MnuOptToolBar()->text(), QStringLiteral("&Toolbar"));
    QCOMPARE(englishParts.MnuOptFont()->text(), QStringLiteral("&Font"));
    // Measured with its menu bar's captions: the key panel gets its design height.
    QCOMPARE(english.height(), english.menuBar()->sizeHint().height() + 24 + 32 + 207 + 40 + 26);
    // A bar without captions would be lower than a line of its text, and the sum above could then
    // hold for an empty bar.
    QVERIFY(english.menuBar()->sizeHint().height() > QFontMetrics(english.menuBar()->font()).height());
}

// All the sizes of a row go to one window in turn, so a layout that depends on the width before
// it, or that only follows growth, shows up.
void TstMainWindow::everyResizeLaysOut_data()
{
    QTest::addColumn<QList<QSize>>("sizes"); // window sizes, one after the other
    QTest::newRow("wider, then narrower") << QList<QSize>{{700, 375}, {498, 375}, {300, 375}, {900, 375}};
    QTest::newRow("narrower, then wider") << QList<QSize>{{350, 375}, {640, 375}, {280, 375}, {520, 375}};
    QTest::newRow("width and height together")
        << QList<QSize>{{800, 600}, {300, 250}, {1000, 300}, {400, 700}};
    QTest::newRow("height only") << QList<QSize>{{498, 500}, {498, 300}};
    QTest::newRow("down to the minimum and back") << QList<QSize>{{100, 100}, {498, 375}};
}

void TstMainWindow::everyResizeLaysOut()
{
    QFETCH(QList<QSize>, sizes);
    TWindowFixture f;
    TMainWindow &w = *f.window;
    const TWindowParts parts(w);
    const int n = Settings.KeyCount;
    for (const QSize &size : sizes) {
        w.resize(size);
        // The window system may answer a resize later, so the check is repeated until the size
        // arrives. A size below the minimum is raised to it, as 100 x 100 is in the last row.
        QTRY_COMPARE(w.size(), size.expandedTo(w.minimumSize()));
        const QString at = QStringLiteral("at %1 x %2").arg(w.width()).arg(w.height());
        // The Start button spans its panel, whatever width it had before.
        QCOMPARE(parts.PnlStart()->width(), parts.PnlKeys()->width());
        QVERIFY2(parts.BtnStart()->geometry() == QRect(8, 4, parts.PnlStart()->width() - 16, 27),
                 qPrintable(at + QStringLiteral(": Start is %1 wide").arg(parts.BtnStart()->width())));
        // The keys fill the key panel as it is now.
        const int keyWidth = (parts.PnlKeys()->width() - 8) / n;
        for (int i = 1; i <= n; ++i)
            QVERIFY2(parts.PnlKeys()->Key(i)->geometry() == QRect(8 + (i - 1) * keyWidth, 8, keyWidth, parts.PnlKeys()->height() - 16),
                     qPrintable(at + QStringLiteral(", key %1").arg(i)));
        // With eight keys this is the halved black key, which must end flush with the last white
        // key and not run past it.
        TPanel *last = parts.PnlKeys()->BlackKey(8);
        QCOMPARE(last->geometry().right(), parts.PnlKeys()->Key(8)->geometry().right());
        // Status panels keep their places, left to right, apart; the bar cuts what does not fit.
        int left = 2;
        for (int i = 0; i < StatusPanelCount; ++i) {
            const QRect panel = parts.StatusBar()->Panel(TStatusPanel(i))->geometry();
            QVERIFY2(panel.left() == left && panel.top() == 3 && panel.height() == 20,
                     qPrintable(at + QStringLiteral(", status panel %1 at %2").arg(i).arg(panel.left())));
            // The next panel starts 2 pixels after this one ends: the first, 24 wide, covers 2 to
            // 25, so the second starts at 28.
            left = panel.right() + 1 + 2;
        }
        QCOMPARE(parts.StatusBar()->width(), w.width());
    }
}

// A digit whose key is hidden by the key count must stay silent, with Alt as without; the last two
// rows expect 0 for that.
void TstMainWindow::digitAccelerators_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("keyCount");
    QTest::addColumn<int>("expectedKey"); // 0: nothing sounds
    QTest::newRow("1") << int(Qt::Key_1) << Qt::KeyboardModifiers() << 8 << 1;
    QTest::newRow("8") << int(Qt::Key_8) << Qt::KeyboardModifiers() << 8 << 8;
    QTest::newRow("alt+3") << int(Qt::Key_3) << Qt::KeyboardModifiers(Qt::AltModifier) << 8 << 3;
    QTest::newRow("keypad 4") << int(Qt::Key_4) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 8 << 4;
    QTest::newRow("0 is key 10") << int(Qt::Key_0) << Qt::KeyboardModifiers() << 10 << 10;
    QTest::newRow("hidden 9") << int(Qt::Key_9) << Qt::KeyboardModifiers() << 8 << 0;
    QTest::newRow("hidden alt+4") << int(Qt::Key_4) << Qt::KeyboardModifiers(Qt::AltModifier) << 3 << 0;
}

void TstMainWindow::digitAccelerators()
{
    QFETCH(int, qtKey);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, keyCount);
    QFETCH(int, expectedKey);
    TWindowFixture f;
    Settings.KeyCount = keyCount;
    // Laid out again before the key is pressed, so that the keys beyond keyCount are already
    // hidden when the digit arrives.
    f.parts.LayoutKeys();
    // The press reaches the key at once, not after an animated click.
    QTest::keyClick(f.window.get(), Qt::Key(qtKey), modifiers);
    pressesOf(f, expectedKey);
}

void TstMainWindow::heldDigitIsOnePress_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // X: each repeat a release and a press at one server time, marked as
    // repeats or not; Wayland: presses marked as repeats, no releases.
    QTest::addColumn<bool>("xPairs");
    QTest::addColumn<bool>("marked");
    QTest::newRow("X, unmarked") << int(Qt::Key_1) << Qt::KeyboardModifiers() << true << false;
    QTest::newRow("X, marked") << int(Qt::Key_1) << Qt::KeyboardModifiers() << true << true;
    QTest::newRow("X, alt+3") << int(Qt::Key_3) << Qt::KeyboardModifiers(Qt::AltModifier) << true << false;
    QTest::newRow("X, keypad 4") << int(Qt::Key_4) << Qt::KeyboardModifiers(Qt::KeypadModifier) << true << false;
    QTest::newRow("Wayland") << int(Qt::Key_1) << Qt::KeyboardModifiers() << false << true;
}

// A digit held down is one press however long it repeats; released, the
// same digit counts again.
void TstMainWindow::heldDigitIsOnePress()
{
    QFETCH(int, qtKey);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, xPairs);
    QFETCH(bool, marked);
    TWindowFixture f;
    QWidget *w = f.window.get();
    // Qt's codes for the digit keys equal the characters' own codes, so Key_1 turns into "1".
    const QString text = QString(QChar(qtKey));
    // A made-up clock in milliseconds that only the events carry. The code under test can tell
    // repeats by it, and the test need not wait in real time.
    ulong at = 100'000;
    // Sends the press by way of Qt's shortcut handling, as a real one goes; an event sent straight
    // to the widget would miss the accelerators.
    const auto press = [&](bool repeat) { qt_sendShortcutOverrideEvent(w, at, qtKey, modifiers, text, repeat); };
    const auto release = [&](bool repeat) {
        QKeyEvent event(QEvent::KeyRelease, qtKey, modifiers, text, repeat);
        event.setTimestamp(at);
        // A release is no shortcut, so it goes where the keyboard sends it: to the widget with the
        // focus, which the first press may have moved, or else to the window.
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : w, &event);
    };
    press(false);
    for (int i = 0; i < 30; ++i) {
        at += 40;
        // In the X rows the release and the press after it carry the same time. That is the only
        // sign of a repeat when neither is marked.
        if (xPairs)
            release(marked);
        press(marked);
    }
    at += 40;
    // The real release: unmarked, and with no press at the same time to pair with.
    release(false);
    // Records with Hz 0 are not notes and are left out. The 31 presses must make one note, and the
    // empty queue below shows that the repeats are not waiting either.
    QCOMPARE(std::count_if(f.tones.Events.begin(), f.tones.Events.end(), [](const auto &e) { return e.Hz != 0; }), 1);
    QCOMPARE(f.window->Game().InputQueue().size(), std::size_t(0));
    // Pressed again while the first note sounds: it waits its turn.
    at += 300;
    // This press comes 300 ms after the release by the events' clock, so it counts as new and
    // joins the queue behind the sounding note.
    press(false);
    QCOMPARE(f.window->Game().InputQueue().size(), std::size_t(1));
}

// Expects a single recorded note, at the pitch of the given key, and the focus on that key; for 0
// it expects no record at all. A failed check returns only from this helper, so its caller ends
// with the call.
void TstMainWindow::pressesOf(TWindowFixture &f, int expectedKey)
{
    // The 0 in front lets the list be read by key number, from 1 to 10.
    static const int hz[] = {0, 523, 587, 659, 698, 784, 880, 988, 1047, 1175, 1319};
    if (expectedKey == 0) {
        QVERIFY(f.tones.Events.empty());
        return;
    }
    QCOMPARE(f.tones.Events.size(), size_t(1));
    QCOMPARE(int(f.tones.Events[0].Hz), hz[expectedKey]);
    QCOMPARE(QApplication::focusWidget(), f.parts.PnlKeys()->Key(expectedKey));
}

// The letter is the one marked in the Start caption, so it changes with the language: S in
// English, B in Dutch. It must work with Alt and without.
void TstMainWindow::startLetter_data()
{
    QTest::addColumn<TLanguage>("language");
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("S") << TLanguage::English << int(Qt::Key_S) << Qt::KeyboardModifiers();
    QTest::newRow("alt+S") << TLanguage::English << int(Qt::Key_S) << Qt::KeyboardModifiers(Qt::AltModifier);
    QTest::newRow("B in Dutch") << TLanguage::Dutch << int(Qt::Key_B) << Qt::KeyboardModifiers();
}

void TstMainWindow::startLetter()
{
    QFETCH(TLanguage, language);
    QFETCH(int, qtKey);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    TWindowFixture f;
    // The language is changed before the press, since the new caption brings the new letter.
    f.parts.ApplyLanguage(language);
    QTest::keyClick(f.window.get(), Qt::Key(qtKey), modifiers);
    QCOMPARE(f.window->Game().Phase(), TPhase::Listening);
    QCOMPARE(f.Prompt(), GetText(TText::PromptListening));
}

// The class is declared in a .cpp file, so the moc output has to be included after it; without
// that the members that Q_OBJECT declares have no definition.
QTEST_MAIN(TstMainWindow)
#include "tst_main_window.moc"
