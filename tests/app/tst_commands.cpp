// The main window's commands, view options and language, driven as a user
// drives them: menu items, toolbar buttons and shortcuts of the real window.
#include "about/about_box.h"
#include "app/font_dialog.h"
#include "app/piano_key.h"
#include "app/status_bar.h"
#include "setting_dialog/setting_dialog.h"
#include "text/string_table.h"
#include "ui/font_size.h"
#include "modal.h"
#include "window_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

// The caption column of dialogsSpeakTheWindowsLanguage_data() holds a TText, which QTest keeps in
// a QVariant.
Q_DECLARE_METATYPE(TText)

namespace {
// The window fixture with the means to work it as a user does. Each test makes its own, so a test
// starts with a fresh window and not with what the one before left behind.
struct TCommands : TWindowFixture {
    // Finds the control by its object name, actions before buttons. A menu item is triggered
    // directly, while a button gets a real mouse click, which a disabled one ignores. An unknown
    // name fails the test, but QFAIL returns from this method only, so the caller's next lines
    // still run.
    void trigger(const QString &name)
    {
        if (auto *action = window->findChild<QAction *>(name))
            action->trigger();
        else if (auto *button = window->findChild<QAbstractButton *>(name))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            QFAIL(qPrintable(QStringLiteral("no control ") + name));
    }

    // Has to be called before the command that opens the dialog. A modal dialog holds up the
    // command until it closes, so a line placed after the command would come too late to act on
    // it.
    static void onModal(std::function<void(QWidget *)> act) { OnModal(std::move(act)); }
    static void rejectModal()
    {
        onModal([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    }

    // Runs a tune or melody to its end by calling the timer's handler directly, without waiting
    // for real time. It does nothing outside the Listening phase. The guard keeps a melody that
    // does not end from hanging the test; it gives up without a failure, so the caller has to
    // check the phase or the window afterwards.
    void tickToEnd()
    {
        for (int guard = 0; window->Game().Phase() == TPhase::Listening && guard < 1000; ++guard)
            window->Game().TimerTimer();
    }
};
} // namespace

class TstCommands : public QObject {
    Q_OBJECT
private slots:
    // Settings is global, and some tests change it: PlayTunes for the exit tune, Speed through the
    // settings dialog. QTest calls this before each test and each row of a table, so no change
    // reaches the next one.
    void init() { Settings = DefaultSettings; }

    // The _data slots fill the tables for the tests of the same name, which then run once per row.
    void commandTable_data();
    void commandTable();
    void optionsMenuState();
    void hintsButtonComesBackWithTheToolbar();
    void toolButtonsShowTheirCommands_data();
    void toolButtonsShowTheirCommands();
    void toolbarToggleRelaysTheKeys();
    void hintsFlagIsReal();
    void exitWithoutTunesClosesAtOnce();
    void exitWithTunesClosesWhenTheTuneEnds();
    void startDuringTheClosingTuneCancelsTheClose();
    void fontApplyThenCancelKeepsTheApplied_data();
    void fontApplyThenCancelKeepsTheApplied();
    void fontEscapeCancelsAtEveryOpen_data();
    void fontEscapeCancelsAtEveryOpen();
    void fontReturnIsOkFromEveryControl();
    void fontSampleShowsTheColour();
    void fontColour();
    void minimumSize();
    void settingsCommand_data();
    void settingsCommand();
    void aboutCommand();
    void dialogsSpeakTheWindowsLanguage_data();
    void dialogsSpeakTheWindowsLanguage();

    void relabelling_data();
    void relabelling();
    void promptFollowsThePhase();
    void languageMenuChecksFollow();
    void startAcceleratorFollowsTheLanguage();
};

// Menu item and button of one command share an effect, so both are held to the same outcome. The
// effect is a key into the branches of commandTable(): a row with a new key needs a branch there,
// or it passes without checking anything.
void TstCommands::commandTable_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("effect");
    QTest::newRow("Start menu") << "MnuGameStart"
                                << "start";
    QTest::newRow("Start button") << "BtnStart"
                                  << "start";
    QTest::newRow("toolbar menu") << "MnuOptToolBar"
                                  << "toolbar";
    QTest::newRow("hints menu") << "MnuOptHints"
                                << "hints";
    QTest::newRow("hints button") << "BtnHints"
                                  << "hints";
    QTest::newRow("rules menu") << "MnuHelpRules"
                                << "rules";
    QTest::newRow("rules button") << "BtnHelp"
                                  << "rules";
    QTest::newRow("Dutch menu") << "MnuOptLangNL"
                                << "dutch";
    QTest::newRow("Dutch flag") << "BtnLangNL"
                                << "dutch";
    QTest::newRow("English flag") << "BtnLangUS"
                                  << "english";
    QTest::newRow("font menu") << "MnuOptFont"
                               << "font";
    QTest::newRow("font button") << "BtnFont"
                                 << "font";
    QTest::newRow("settings menu") << "MnuOptSetting"
                                   << "settings";
    QTest::newRow("settings button") << "BtnSetting"
                                     << "settings";
    QTest::newRow("exit menu") << "MnuGameExit"
                               << "exit";
    QTest::newRow("exit button") << "BtnExit"
                                 << "exit";
}

void TstCommands::commandTable()
{
    QFETCH(QString, control);
    QFETCH(QString, effect);
    TCommands c;
    TMainWindow &w = *c.window;
    const TWindowParts parts(w);
    bool dialogShown = false;
    // These two commands do not return until their dialog is closed, so the handler has to be in
    // place before the trigger. The cast tells whether the right dialog came up; it is then
    // rejected, which lets the command return.
    if (effect == "font" || effect == "settings")
        TCommands::onModal([&](QWidget *dialog) {
            dialogShown = effect == "font" ? qobject_cast<TFontDialog *>(dialog) != nullptr
                                           : qobject_cast<TSettingDialog *>(dialog) != nullptr;
            static_cast<QDialog *>(dialog)->reject();
        });
    // The window starts in English, so it is put into Dutch first. Otherwise the English flag
    // would have nothing to change and the checks would pass even if it did nothing.
    if (effect == "english")
        parts.ApplyLanguage(TLanguage::Dutch);

    c.trigger(control);

    if (effect == "start") {
        QCOMPARE(w.Game().Phase(), TPhase::Listening);
        QVERIFY(w.Game().InGame());
    } else if (effect == "toolbar") {
        QVERIFY(!parts.ToolBar()->isVisible());
    } else if (effect == "hints") {
        QVERIFY(!parts.ShowHint());
        QVERIFY(!parts.BtnHints()->isChecked());
    } else if (effect == "rules") {
        // The rules appear as a message that the fixture records. Comparing the whole list also
        // shows that the command gave no second message.
        QCOMPARE(c.messages, QStringList{GetText(TText::Rules)});
    } else if (effect == "dutch" || effect == "english") {
        const bool dutch = effect == "dutch";
        QVERIFY(CurrentLanguage() == (dutch ? TLanguage::Dutch : TLanguage::English));
        QCOMPARE(parts.BtnLangNL()->isChecked(), dutch);
        QCOMPARE(parts.BtnLangUS()->isChecked(), !dutch);
    } else if (effect == "font" || effect == "settings") {
        QVERIFY(dialogShown);
    } else if (effect == "exit") {
        QVERIFY(!w.isVisible()); // tunes are off in the fixture
    }
}

// Follows the two check marks through hiding and showing the toolbar. The menu is opened again
// before each group of checks, as that is when a user sees the state of its items.
void TstCommands::optionsMenuState()
{
    TCommands c;
    TMainWindow &w = *c.window;
    const TWindowParts parts(w);
    parts.Open(parts.MnuOptions());
    QVERIFY(parts.MnuOptToolBar()->isChecked());
    QVERIFY(parts.MnuOptHints()->isEnabled());
    QVERIFY(parts.MnuOptHints()->isChecked());

    parts.MnuOptToolBar()->trigger(); // hide: hints greyed and unchecked though still on
    parts.Open(parts.MnuOptions());
    QVERIFY(!parts.MnuOptToolBar()->isChecked());
    QVERIFY(!parts.MnuOptHints()->isEnabled());
    QVERIFY(!parts.MnuOptHints()->isChecked());
    QVERIFY(parts.ShowHint());

    // The hints item gets its check mark back without being clicked, because hiding the toolbar
    // left the setting itself on.
    parts.MnuOptToolBar()->trigger();
    parts.Open(parts.MnuOptions());
    QVERIFY(parts.MnuOptHints()->isEnabled());
    QVERIFY(parts.MnuOptHints()->isChecked());

    QTest::mouseClick(parts.BtnHints(), Qt::LeftButton); // the button's toggle shows in the menu next time
    parts.Open(parts.MnuOptions());
    QVERIFY(!parts.MnuOptHints()->isChecked());
}

void TstCommands::hintsButtonComesBackWithTheToolbar()
{
    TCommands c;
    const TWindowParts &parts = c.parts;
    // The button and the menu item are one command: greyed with the menu
    // open over a hidden toolbar, the button must not stay greyed after it.
    parts.MnuOptToolBar()->trigger();
    parts.Open(parts.MnuOptions());
    QVERIFY(!parts.MnuOptHints()->isEnabled());
    // The menu is deliberately not opened again after this. Showing the toolbar must by itself
    // enable the command, or the button would stay grey until the user next opened the menu.
    parts.MnuOptToolBar()->trigger();
    QVERIFY(parts.BtnHints()->isEnabled());
    QVERIFY(parts.BtnHints()->isChecked());
    // A click on a disabled button does nothing, so the hints going off also proves that the
    // button really works again.
    QTest::mouseClick(parts.BtnHints(), Qt::LeftButton);
    QVERIFY(!parts.ShowHint());
    QVERIFY(!parts.BtnHints()->isChecked());
    QVERIFY(!parts.MnuOptHints()->isChecked());
}

void TstCommands::toolButtonsShowTheirCommands_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("hints"); // English, Dutch
    QTest::newRow("exit") << "BtnExit"
                          << "MnuGameExit" << QStringList{"Exit", "Exit"};
    QTest::newRow("hints") << "BtnHints"
                           << "MnuOptHints" << QStringList{"Hints", "Hints"};
    QTest::newRow("font") << "BtnFont"
                          << "MnuOptFont" << QStringList{"Font", "Font"};
    QTest::newRow("settings") << "BtnSetting"
                              << "MnuOptSetting" << QStringList{"Settings", "Instelling"};
    QTest::newRow("english") << "BtnLangUS"
                             << "MnuOptLangUS" << QStringList{"English", "English"};
    QTest::newRow("dutch") << "BtnLangNL"
                           << "MnuOptLangNL" << QStringList{"Nederlands", "Nederlands"};
    QTest::newRow("rules") << "BtnHelp"
                           << "MnuHelpRules" << QStringList{"Rules", "Spelregels"};
}

// A tool button takes its icon, tip, check mark and enabled state from its default action. That
// tie is what lets a single change to the command show in both menu and toolbar.
void TstCommands::toolButtonsShowTheirCommands()
{
    QFETCH(QString, button);
    QFETCH(QString, command);
    QFETCH(QStringList, hints);
    TCommands c;
    auto *tool = c.window->findChild<QToolButton *>(button);
    auto *action = c.window->findChild<QAction *>(command);
    QVERIFY(tool && action);
    QCOMPARE(tool->defaultAction(), action);
    QVERIFY(!tool->icon().isNull());
    // A click on the toolbar must not take the keyboard focus away from where it was.
    QCOMPARE(tool->focusPolicy(), Qt::NoFocus);
    // Dutch comes first because the window starts in English: in this order both rounds are a real
    // change of language, and the second one also tests the way back.
    for (TLanguage language : {TLanguage::Dutch, TLanguage::English}) {
        c.parts.ApplyLanguage(language);
        // What the tip shows and what a screen reader says, in the language.
        const QString &hint = hints[language == TLanguage::Dutch ? 1 : 0];
        QCOMPARE(tool->toolTip(), hint);
        QCOMPARE(tool->accessibleName(), hint);
        QCOMPARE(tool->statusTip(), QString());
    }
    // The menu shows no pictures.
    QVERIFY(!action->isIconVisibleInMenu());
}

void TstCommands::toolbarToggleRelaysTheKeys()
{
    TCommands c;
    TMainWindow &w = *c.window;
    const TWindowParts parts(w);
    const QSize window = w.size();
    const int keyHeight = parts.PnlKeys()->Key(1)->height();
    // The window keeps its size; the keys follow the key panel, so they neither
    // leave a strip empty nor hang past its bottom edge.
    parts.MnuOptToolBar()->trigger();
    // Hiding the toolbar gives the keys 24 pixels more height. The layout may settle only when
    // events are processed, so the comparison is repeated until it holds or times out.
    QTRY_COMPARE(parts.PnlKeys()->Key(1)->height(), keyHeight + 24);
    QCOMPARE(w.size(), window);
    parts.MnuOptToolBar()->trigger();
    QTRY_COMPARE(parts.PnlKeys()->Key(1)->height(), keyHeight);
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, hence
    // the 1. The 8 is the margin kept below the keys: a key from 8 with a height of 100 has its
    // bottom at 107, and 107 + 1 + 8 gives a panel of 116.
    QCOMPARE(parts.PnlKeys()->Key(1)->geometry().bottom() + 1 + 8, parts.PnlKeys()->height());
}

void TstCommands::hintsFlagIsReal()
{
    TCommands c;
    TMainWindow &w = *c.window;
    const TWindowParts parts(w);
    // A tool tip lingers a moment after it is hidden, so each hover names the tip it should raise.
    auto hover = [&](QToolButton *button) {
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(button, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(hover(parts.BtnFont()), QStringLiteral("Font"));
    parts.MnuOptHints()->trigger();
    // Hints are off now. Had the exit button raised its tip, the text would read Exit; the old one
    // shows that nothing new came up.
    QCOMPARE(hover(parts.BtnExit()), QStringLiteral("Font")); // no new tip
    // The language changes while hints are off. When they come back on, the tip has to be in
    // Dutch, so tips must be kept up to date even while they are not shown.
    parts.ApplyLanguage(TLanguage::Dutch);
    parts.MnuOptHints()->trigger();
    QCOMPARE(hover(parts.BtnSetting()), QStringLiteral("Instelling"));
    // The tip belongs to the application and not to this window, so it is taken down before the
    // next test looks for one.
    QToolTip::hideText();
}

void TstCommands::exitWithoutTunesClosesAtOnce()
{
    TCommands c;
    QTest::keyClick(c.window.get(), Qt::Key_X, Qt::AltModifier);
    QVERIFY(!c.window->isVisible());
    // No tone may be left sounding after the window has closed: either none was played, or the
    // last event is the one with 0 Hz, which is silence.
    QVERIFY(c.tones.Events.empty() || c.tones.Events.back().Hz == 0);
}

void TstCommands::exitWithTunesClosesWhenTheTuneEnds()
{
    TCommands c;
    TMainWindow &w = *c.window;
    const TWindowParts parts(w);
    // Set after the fixture has been made, because the fixture turns tunes off.
    Settings.PlayTunes = true;
    parts.BtnStart()->click(); // a game in progress is abandoned
    c.trigger(QStringLiteral("MnuGameExit"));
    QCOMPARE(QString::fromStdString(w.Game().Melody().Text()), QStringLiteral("8271615141312113"));
    QCOMPARE(c.Prompt(), QStringLiteral("Listen carefully ...")); // left as it was
    // Exit has only asked for the close so far. The window stays until the ticks below have played
    // the closing tune to its end.
    QVERIFY(w.isVisible());
    c.tickToEnd();
    QVERIFY(!w.isVisible());
}

// A close that waits for the tune must be forgotten once a new game starts. If it were still
// pending, the end of the new melody would close the window in the player's hands.
void TstCommands::startDuringTheClosingTuneCancelsTheClose()
{
    TCommands c;
    TMainWindow &w = *c.window;
    const TWindowParts parts(w);
    Settings.PlayTunes = true;
    parts.MnuGameExit()->trigger();
    // One tick puts the closing tune under way, so Start interrupts it in the middle and not
    // before its first note.
    w.Game().TimerTimer();
    parts.BtnStart()->click();
    c.tickToEnd();
    QVERIFY(w.isVisible());
    QCOMPARE(w.Game().Phase(), TPhase::PlayerTurn);
}

namespace {
QDialogButtonBox *FontButtons(TFontDialog *fonts)
{
    // Looked up by name because the QFontDialog inside has a button box of its own, which a search
    // by type alone could return.
    return fonts->findChild<QDialogButtonBox *>(QStringLiteral("Buttons"));
}

// The chooser is whole: its lists filled and shown, a face chosen, the sample shown.
void VerifyWholeChooser(TFontDialog *fonts)
{
    // A failed check in this helper returns from the helper only. A caller that goes on to use the
    // dialog has to ask QTest::currentTestFailed() first.
    QFontDialog *chooser = fonts->Chooser();
    QVERIFY(chooser && chooser->isVisible());
    // Direct children only: Qt 6.8 also makes its writing-system box's list at once.
    const QList<QListView *> lists = chooser->findChildren<QListView *>(Qt::FindDirectChildrenOnly);
    QCOMPARE(lists.size(), 3); // face, style, size
    for (QListView *list : lists) {
        QVERIFY(list->isVisible());
        QVERIFY(list->model()->rowCount() > 0);
    }
    // The sample field is not part of QFontDialog's public interface, so it is found by the object
    // name Qt gives it.
    QVERIFY(chooser->findChild<QLineEdit *>(QStringLiteral("qt_fontDialog_sampleEdit"))->isVisible());
    // The focus may arrive only after the dialog is shown. Until then focusWidget() can be null,
    // for which isAncestorOf() returns false, so the check is simply tried again.
    QTRY_VERIFY(fonts->isAncestorOf(QApplication::focusWidget()));
}

// Names a control for the failure message by class and label, such as QPushButton "OK". The label
// is read as a property, which works for any widget: one without a text property gives an empty
// string, and the object name takes its place.
QString Describe(QWidget *control)
{
    QString text = control->property("text").toString();
    if (text.isEmpty())
        text = control->objectName();
    return QString::fromLatin1(control->metaObject()->className()) + QStringLiteral(" \"") + text
           + QStringLiteral("\"");
}
} // namespace

void TstCommands::fontApplyThenCancelKeepsTheApplied_data()
{
    QTest::addColumn<QString>("closing");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close box") << "close";
}

// Makes two choices with Apply between them. What was applied has to outlive the dialog, and what
// was chosen later has to be dropped, whichever of the three ways closes it.
void TstCommands::fontApplyThenCancelKeepsTheApplied()
{
    QFETCH(QString, closing);
    TCommands c;
    TMainWindow &w = *c.window;
    const TWindowParts parts(w);
    TCommands::onModal([closing](QWidget *dialog) {
        auto *fonts = static_cast<TFontDialog *>(dialog);
        QFont applied(QStringLiteral("Liberation Serif"), 14);
        applied.setBold(true);
        fonts->Chooser()->setCurrentFont(applied);
        fonts->ColorBox()->setCurrentIndex(fonts->ColorBox()->findText(QStringLiteral("Navy")));
        QTest::mouseClick(FontButtons(fonts)->button(QDialogButtonBox::Apply), Qt::LeftButton);
        QVERIFY(fonts->isVisible()); // Apply leaves the dialog open
        // A second face, size and colour, chosen but not applied. They differ from the first in
        // all three, so anything that leaks into the window shows up below.
        fonts->Chooser()->setCurrentFont(QFont(QStringLiteral("Liberation Mono"), 20));
        fonts->ColorBox()->setCurrentIndex(fonts->ColorBox()->findText(QStringLiteral("Red")));
        if (closing == "cancel")
            QTest::mouseClick(FontButtons(fonts)->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        else if (closing == "escape")
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            fonts->close();
    });
    parts.MnuOptFont()->trigger();
    QVERIFY(!parts.FontDialog()->isVisible());
    QCOMPARE(parts.WindowFont().family(), QStringLiteral("Liberation Serif"));
    // 14 points are 14 / 72 of an inch; times 96 that is 18.67 pixels, rounded to 19.
    QCOMPARE(parts.WindowFont().pixelSize(), 19); // 14 points at 96 pixels per inch
    QVERIFY(parts.WindowFont().bold());
    QCOMPARE(parts.FontDialog()->Font().family(), QStringLiteral("Liberation Serif"));
    // TColor holds blue in the high byte and red in the low one. 0x800000 is therefore navy, the
    // same colour as QColor(0, 0, 0x80) in the next check.
    QCOMPARE(parts.FontDialog()->Color(), TColor(0x800000));
    QCOMPARE(parts.BtnStart()->palette().color(QPalette::ButtonText), QColor(0, 0, 0x80));
    // The next open starts from what was applied.
    TCommands::onModal([](QWidget *dialog) {
        auto *fonts = static_cast<TFontDialog *>(dialog);
        QCOMPARE(fonts->Chooser()->currentFont().family(), QStringLiteral("Liberation Serif"));
        QCOMPARE(fonts->ColorBox()->currentText(), QStringLiteral("Navy"));
        fonts->reject();
    });
    parts.MnuOptFont()->trigger();
}

// Both the number of opens and the place of the focus vary, as a dialog that is kept and shown
// again can behave differently the second or third time.
void TstCommands::fontEscapeCancelsAtEveryOpen_data()
{
    QTest::addColumn<int>("opens");
    QTest::addColumn<QString>("from"); // empty: where the focus is at opening
    QTest::newRow("first open") << 1 << "";
    QTest::newRow("first open, from the face list") << 1 << "list 0";
    QTest::newRow("first open, from the style list") << 1 << "list 1";
    QTest::newRow("first open, from the colour box") << 1 << "colours";
    QTest::newRow("third open") << 3 << "";
    QTest::newRow("third open, from the size list") << 3 << "list 2";
}

void TstCommands::fontEscapeCancelsAtEveryOpen()
{
    QFETCH(int, opens);
    QFETCH(QString, from);
    TCommands c;
    TMainWindow &w = *c.window;
    const TWindowParts parts(w);
    const QFont before = parts.WindowFont();
    for (int open = 1; open <= opens; ++open) {
        // Set as the handler's last step. It stays false if no dialog came up or a check inside
        // returned early, and the test then fails instead of passing unseen.
        bool seen = false;
        TCommands::onModal([&](QWidget *dialog) {
            auto *fonts = static_cast<TFontDialog *>(dialog);
            VerifyWholeChooser(fonts);
            if (QTest::currentTestFailed())
                return;
            // Without a changed font, OK and Cancel would end the same and the final comparison
            // would prove nothing.
            fonts->Chooser()->setCurrentFont(QFont(QStringLiteral("Liberation Mono"), 20));
            QWidget *target = QApplication::focusWidget();
            // The digit at the end of the row's text is the index among the chooser's own lists:
            // "list 2" gives 2, the size list. The search is limited to direct children for the
            // same reason as in VerifyWholeChooser().
            if (from.startsWith(QLatin1String("list")))
                target = fonts->Chooser()->findChildren<QListView *>(Qt::FindDirectChildrenOnly).at(from.back().digitValue());
            else if (from == "colours")
                target = fonts->ColorBox();
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Escape);
            seen = true;
        });
        parts.MnuOptFont()->trigger(); // returns once the dialog has closed
        QVERIFY(seen);
        QVERIFY(!parts.FontDialog()->isVisible());
        QCOMPARE(parts.WindowFont(), before);
    }
    // And the open after is whole too.
    TCommands::onModal([](QWidget *dialog) {
        VerifyWholeChooser(static_cast<TFontDialog *>(dialog));
        static_cast<QDialog *>(dialog)->reject();
    });
    parts.MnuOptFont()->trigger();
}

// Works in two passes. The first open only counts the controls that can take the focus; then the
// dialog is opened once for each of them, with a new font chosen and Return pressed there. A
// control that kept Return for itself would leave the window with the font of the round before.
void TstCommands::fontReturnIsOkFromEveryControl()
{
    TCommands c;
    TMainWindow &w = *c.window;
    const TWindowParts parts(w);
    // Every control of the dialog that can hold the focus, found at a first open.
    QStringList names;
    int controls = 0;
    TCommands::onModal([&](QWidget *dialog) {
        for (QWidget *control : dialog->findChildren<QWidget *>())
            if (control->focusPolicy() != Qt::NoFocus && control->isVisible() && control->isEnabled())
                names << Describe(control);
        controls = int(names.size());
        static_cast<QDialog *>(dialog)->reject();
    });
    parts.MnuOptFont()->trigger();
    QVERIFY(controls >= 11); // 3 edits and 3 lists, 2 effects, sample, writing system, colour, 3 buttons

    for (int i = 0; i < controls; ++i) {
        // At 96 pixels per inch one point is 1.33 pixels, so two rounds in a row cannot end at the
        // same pixel height and a font left over from the last round is noticed.
        const int size = 9 + i; // points: a different font at every open
        QString pressed;
        TCommands::onModal([&](QWidget *dialog) {
            auto *fonts = static_cast<TFontDialog *>(dialog);
            VerifyWholeChooser(fonts);
            if (QTest::currentTestFailed())
                return;
            fonts->Chooser()->setCurrentFont(QFont(QStringLiteral("Liberation Sans"), size));
            // Collected again with the same filter as in the first pass, so that index i walks
            // through the controls one after another.
            QList<QWidget *> candidates;
            for (QWidget *control : dialog->findChildren<QWidget *>())
                if (control->focusPolicy() != Qt::NoFocus && control->isVisible() && control->isEnabled())
                    candidates << control;
            // value() returns a null pointer when i is past the end, where at() would stop the
            // program. The next check turns that into an ordinary failure.
            QWidget *control = candidates.value(i);
            QVERIFY(control);
            pressed = Describe(control);
            control->setFocus();
            QTest::keyClick(control, Qt::Key_Return);
        });
        parts.MnuOptFont()->trigger();
        QVERIFY2(parts.WindowFont().pixelSize() == FontHeightFromSize(size),
                 qPrintable(QStringLiteral("Return on %1 did not take the font").arg(pressed)));
    }
}

void TstCommands::fontSampleShowsTheColour()
{
    TCommands c;
    TMainWindow &w = *c.window;
    const TWindowParts parts(w);
    // Set before the dialog opens, so the sample has to take up the colour at opening and not only
    // when the box changes.
    parts.FontDialog()->SetColor(0x008000); // green, from an earlier choice
    TCommands::onModal([](QWidget *dialog) {
        auto *fonts = static_cast<TFontDialog *>(dialog);
        auto *sample = fonts->Chooser()->findChild<QLineEdit *>(QStringLiteral("qt_fontDialog_sampleEdit"));
        QVERIFY(sample);
        // Drawn, not only set: some pixel of the sample text is the colour.
        auto drawnIn = [sample](const QColor &color) {
            // Renders the field as it would appear and looks for one pixel of exactly this colour.
            // Smoothed edges of letters are blends and do not match, so a fully covered pixel is
            // needed; the first one found ends the search.
            const QImage shot = sample->grab().toImage();
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (shot.pixelColor(x, y) == color)
                        return true;
            return false;
        };
        QCOMPARE(sample->palette().color(QPalette::Text), QColor(0, 0x80, 0));
        QVERIFY(drawnIn(QColor(0, 0x80, 0)));
        fonts->ColorBox()->setCurrentIndex(fonts->ColorBox()->findText(QStringLiteral("Fuchsia")));
        QCOMPARE(sample->palette().color(QPalette::Text), QColor(0xFF, 0, 0xFF));
        QVERIFY(drawnIn(QColor(0xFF, 0, 0xFF)));
        fonts->reject();
    });
    parts.MnuOptFont()->trigger();
}

void TstCommands::fontColour()
{
    TCommands c;
    TMainWindow &w = *c.window;
    const TWindowParts parts(w);
    // The colour to start with is a system colour and not one of the sixteen basic ones, which is
    // why the box needs an entry for the current colour as well.
    QCOMPARE(parts.FontDialog()->Color(), clWindowText);
    TCommands::onModal([](QWidget *dialog) {
        auto *fonts = static_cast<TFontDialog *>(dialog);
        QComboBox *colors = fonts->ColorBox();
        QVERIFY(colors->count() >= 17); // the sixteen basic colours and the current one
        QCOMPARE(colors->currentData().toInt(), int(clWindowText));
        colors->setCurrentIndex(colors->findText(QStringLiteral("Red")));
        static_cast<QDialog *>(dialog)->accept();
    });
    parts.MnuOptFont()->trigger();
    // Red sits in the low byte of a TColor, so 0x0000FF is red and not blue.
    QCOMPARE(parts.FontDialog()->Color(), TColor(0x0000FF));
    QCOMPARE(parts.FontDialog()->Font().family(), QStringLiteral("Arial")); // the face was not touched
    QCOMPARE(parts.FontDialog()->Font().pixelSize(), 13);
    // The chosen colour has to reach both the button and the prompt panel, each through the
    // palette role that its own text is drawn with.
    QCOMPARE(parts.BtnStart()->palette().color(QPalette::ButtonText), QColor(Qt::red));
    QCOMPARE(parts.PnlPrompt()->palette().color(QPalette::WindowText), QColor(Qt::red));
}

void TstCommands::minimumSize()
{
    TCommands c;
    TMainWindow &w = *c.window;
    const TWindowParts parts(w);
    // Qt measures a window without its frame, while the limit of 270 by 210 counts the frame in.
    // With a frame that adds 8 by 30, the minimum size would have to be 262 by 180.
    const QSize frame = w.frameGeometry().size() - w.size();
    QCOMPARE(w.minimumSize() + frame, QSize(270, 210));
    w.resize(100, 100);
    // Asked for 100 by 100, the window must stop at its limit. The window system may answer late,
    // so the size is polled.
    QTRY_COMPARE(w.frameGeometry().size(), QSize(270, 210));
}

void TstCommands::settingsCommand_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK takes the copy") << true;
    QTest::newRow("Cancel leaves the settings") << false;
}

void TstCommands::settingsCommand()
{
    QFETCH(bool, accept);
    TCommands c;
    TMainWindow &w = *c.window;
    const TWindowParts parts(w);
    // A game with a best score and a melody playing.
    parts.BtnStart()->click();
    w.Game().TimerTimer();
    w.Game().TimerTimer();
    // Presses a key that is sure to be wrong: the next one up, with 8 wrapping round to 1. A note
    // 3 gives 3 % 8 + 1 = 4, and a note 8 gives 0 + 1 = 1.
    parts.PnlKeys()->Key(w.Game().Melody().NoteAt(1) % 8 + 1)->click();
    w.Game().TimerTimer();
    // Starts a second game and moves it on by one tick, so that a melody is under way at the
    // moment the dialog opens.
    w.Game().MnuGameStartClick();
    w.Game().TimerTimer();
    bool timerRanBehindTheDialog = false;
    TCommands::onModal([&](QWidget *dialog) {
        // Read while the dialog is open and checked after it has closed: opening the dialog must
        // not stop the timer.
        timerRanBehindTheDialog = parts.Timer()->isActive();
        auto *speed = dialog->findChild<QScrollBar *>(QStringLiteral("ScrlSpeed"));
        speed->setValue(20);
        auto *button = dialog->findChild<QPushButton *>(accept ? QStringLiteral("BtnOK") : QStringLiteral("BtnCancel"));
        QTest::mouseClick(button, Qt::LeftButton);
    });
    parts.MnuOptSetting()->trigger();
    QVERIFY(timerRanBehindTheDialog);
    // The dialog works on a copy. OK carries the 20 over, while Cancel leaves the 12 that init()
    // put there from the defaults.
    QCOMPARE(int(Settings.Speed), accept ? 20 : 12);
    // Either way the game ends and the best score starts again.
    QCOMPARE(w.Game().Phase(), TPhase::Idle);
    QCOMPARE(w.Game().BestScore(), 0);
    QCOMPARE(parts.StatusBar()->PanelText(TStatusPanel::BestScore), QString());
    QCOMPARE(c.Prompt(), GetText(TText::PromptIdle));
    // The game's own tempo is set back to the speed in force, whether or not that has changed.
    QCOMPARE(int(w.Game().Tempo()), int(Settings.Speed));
}

void TstCommands::aboutCommand()
{
    TCommands c;
    bool shown = false;
    TCommands::onModal([&](QWidget *dialog) {
        shown = qobject_cast<TAboutBox *>(dialog) != nullptr;
        static_cast<QDialog *>(dialog)->accept();
    });
    c.trigger(QStringLiteral("MnuHelpAbout"));
    QVERIFY(shown);
}

void TstCommands::relabelling_data()
{
    QTest::addColumn<TLanguage>("language");
    QTest::newRow("English") << TLanguage::English;
    QTest::newRow("Dutch") << TLanguage::Dutch;
    // Applies Dutch over Dutch. A second switch to the same language must leave the same labels as
    // the first.
    QTest::newRow("Dutch again") << TLanguage::Dutch;
}

void TstCommands::relabelling()
{
    QFETCH(TLanguage, language);
    TCommands c;
    TMainWindow &w = *c.window;
    const TWindowParts parts(w);
    if (QByteArray(QTest::currentDataTag()) == "Dutch again")
        parts.ApplyLanguage(TLanguage::Dutch);
    parts.ApplyLanguage(language);

    // Asks for the language by name instead of relying on the current one, so the expected text
    // stays right even if the switch under test failed.
    auto text = [&](TText id) { return GetText(id, language); };
    QCOMPARE(w.windowTitle(), text(TText::AppTitle));
    QCOMPARE(QApplication::applicationDisplayName(), text(TText::AppTitle));
    QCOMPARE(parts.BtnStart()->text(), text(TText::BtnStart));
    const std::pair<QMenu *, TText> menus[] = {{parts.MnuGame(), TText::MnuGame},
                                               {parts.MnuOptions(), TText::MnuOptions},
                                               {parts.MnuOptMidi(), TText::MnuOptMidi},
                                               {parts.MnuOptLanguage(), TText::MnuOptLanguage},
                                               {parts.MnuHelp(), TText::MnuHelp}};
    for (auto [menu, id] : menus)
        QCOMPARE(menu->title(), text(id));
    const std::pair<QAction *, TText> items[] = {
        {parts.MnuGameStart(), TText::MnuGameStart}, {parts.MnuGameHearAgain(), TText::MnuGameHearAgain}, {parts.MnuGameExit(), TText::MnuGameExit}, {parts.MnuOptToolBar(), TText::MnuOptToolBar}, {parts.MnuOptHints(), TText::MnuOptHints}, {parts.MnuOptFont(), TText::MnuOptFont}, {parts.MnuOptSetting(), TText::MnuOptSetting}, {parts.MnuOptMidiInput(), TText::MnuOptMidiInput}, {parts.MnuHelpRules(), TText::MnuHelpRules}, {parts.MnuHelpAbout(), TText::MnuHelpAbout}};
    for (auto [item, id] : items)
        QCOMPARE(item->text(), text(id));
    const std::pair<QToolButton *, TText> hints[] = {{parts.BtnExit(), TText::HintExit},
                                                     {parts.BtnHints(), TText::HintHints},
                                                     {parts.BtnFont(), TText::HintFont},
                                                     {parts.BtnSetting(), TText::HintSetting},
                                                     {parts.BtnHelp(), TText::HintHelp}};
    for (auto [button, id] : hints)
        QCOMPARE(button->toolTip(), text(id));
    QCOMPARE(parts.StatusBar()->PanelText(TStatusPanel::NotesLabel), text(TText::StatusNotes));
    QCOMPARE(parts.StatusBar()->PanelText(TStatusPanel::ScoreLabel), text(TText::StatusScore));
    QCOMPARE(parts.StatusBar()->PanelText(TStatusPanel::BestScoreLabel), text(TText::StatusBestScore));
    QCOMPARE(c.Prompt(), text(TText::PromptIdle));
    // Fixed in both languages.
    QCOMPARE(parts.MnuOptLangUS()->text(), QStringLiteral("&English"));
    QCOMPARE(parts.MnuOptLangNL()->text(), QStringLiteral("&Nederlands"));
    QCOMPARE(parts.BtnLangUS()->toolTip(), QStringLiteral("English"));
    QCOMPARE(parts.BtnLangNL()->toolTip(), QStringLiteral("Nederlands"));
    QCOMPARE(parts.BtnLangNL()->isChecked(), language == TLanguage::Dutch);
}

void TstCommands::dialogsSpeakTheWindowsLanguage_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<TText>("caption");
    QTest::addColumn<TLanguage>("language");
    QTest::addColumn<TLanguage>("before");
    const std::pair<const char *, TText> dialogs[] = {{"MnuOptSetting", TText::SettingCaption},
                                                      {"MnuHelpAbout", TText::AboutCaption},
                                                      {"MnuGameHighScores", TText::HighScoresCaption}};
    // Three dialogs in two languages make six rows, and in each one the language before is the
    // other of the two.
    for (auto [command, caption] : dialogs)
        for (bool dutch : {false, true})
            QTest::addRow("%s, %s", command, dutch ? "Dutch" : "English")
                << QString::fromLatin1(command) << caption << (dutch ? TLanguage::Dutch : TLanguage::English)
                << (dutch ? TLanguage::English : TLanguage::Dutch);
}

// Each dialog is opened once in the other language first: at every open it
// speaks the language then in force.
void TstCommands::dialogsSpeakTheWindowsLanguage()
{
    QFETCH(QString, command);
    QFETCH(TText, caption);
    QFETCH(TLanguage, language);
    QFETCH(TLanguage, before);
    TCommands c;
    const TWindowParts parts(*c.window);
    QStringList titles;
    for (TLanguage shown : {before, language}) {
        parts.ApplyLanguage(shown);
        // Armed again for each open, as the dialog comes up twice in a row.
        c.onModal([&](QWidget *dialog) { titles << dialog->windowTitle(); });
        c.trigger(command);
    }
    // A dialog that kept the labels of its first open would give the same title twice and fail on
    // the second entry.
    QCOMPARE(titles, (QStringList{GetText(caption, before), GetText(caption, language)}));
}

void TstCommands::promptFollowsThePhase()
{
    TCommands c;
    TMainWindow &w = *c.window;
    const TWindowParts parts(w);
    w.Game().PlayOpeningTune(); // a tune leaves the prompt alone ...
    QCOMPARE(c.Prompt(), QStringLiteral("Press Start to begin"));
    parts.ApplyLanguage(TLanguage::Dutch); // ... but a switch sets it by the phase
    QCOMPARE(c.Prompt(), QStringLiteral("Luister goed ..."));
    c.tickToEnd();
    QCOMPARE(c.Prompt(), QStringLiteral("Luister goed ...")); // kept until something sets it
    // A real game now, played until it is the player's turn. The switch back to English then has
    // to choose the prompt of that phase and not the one for listening.
    parts.BtnStart()->click();
    c.tickToEnd();
    parts.ApplyLanguage(TLanguage::English);
    QCOMPARE(c.Prompt(), QStringLiteral("Your turn ..."));
}

void TstCommands::languageMenuChecksFollow()
{
    TCommands c;
    TMainWindow &w = *c.window;
    const TWindowParts parts(w);
    // From the toolbar to the menu first: the flag is clicked, and the menu shows the change when
    // it is next opened. The second half goes the other way.
    QTest::mouseClick(parts.BtnLangNL(), Qt::LeftButton);
    parts.Open(parts.MnuOptLanguage());
    QVERIFY(parts.MnuOptLangNL()->isChecked());
    QVERIFY(!parts.MnuOptLangUS()->isChecked());
    parts.MnuOptLangUS()->trigger();
    QVERIFY(parts.BtnLangUS()->isChecked()); // the flag follows at once
    QVERIFY(!parts.BtnLangNL()->isChecked());
}

void TstCommands::startAcceleratorFollowsTheLanguage()
{
    TCommands c;
    TMainWindow &w = *c.window;
    const TWindowParts parts(w);
    parts.ApplyLanguage(TLanguage::Dutch);
    QTest::keyClick(&w, Qt::Key_S); // S no longer starts in Dutch
    // Checked before the next key is sent. Otherwise a game started by S could pass for one
    // started by Alt+B.
    QCOMPARE(w.Game().Phase(), TPhase::Idle);
    QTest::keyClick(&w, Qt::Key_B, Qt::AltModifier);
    QCOMPARE(w.Game().Phase(), TPhase::Listening);
}

// Makes a QApplication before the tests run, which widgets, focus and the key and mouse events
// sent here all depend on.
QTEST_MAIN(TstCommands)
#include "tst_commands.moc"
