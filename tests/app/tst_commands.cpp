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

namespace {
struct TCommands : TWindowFixture {
    void trigger(const QString &name)
    {
        if (auto *action = window->findChild<QAction *>(name))
            action->trigger();
        else if (auto *button = window->findChild<QAbstractButton *>(name))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            QFAIL(qPrintable(QStringLiteral("no control ") + name));
    }

    static void onModal(std::function<void(QWidget *)> act) { OnModal(std::move(act)); }
    static void rejectModal()
    {
        onModal([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    }

    void tickToEnd()
    {
        for (int guard = 0; window->Game().Phase() == TPhase::Listening && guard < 1000; ++guard)
            window->TimerTimer();
    }
};
} // namespace

class TestCommands : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Settings = DefaultSettings;
        Language = 0;
    }

    void commandTable_data();
    void commandTable();
    void optionsMenuState();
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

    void relabelling_data();
    void relabelling();
    void promptFollowsThePhase();
    void languageMenuChecksFollow();
    void startAcceleratorFollowsTheLanguage();
};

void TestCommands::commandTable_data()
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

void TestCommands::commandTable()
{
    QFETCH(QString, control);
    QFETCH(QString, effect);
    TCommands c;
    TMainWindow &w = *c.window;
    bool dialogShown = false;
    if (effect == "font" || effect == "settings")
        TCommands::onModal([&](QWidget *dialog) {
            dialogShown = effect == "font" ? qobject_cast<TFontDialog *>(dialog) != nullptr
                                           : qobject_cast<TSettingDialog *>(dialog) != nullptr;
            static_cast<QDialog *>(dialog)->reject();
        });
    if (effect == "english")
        w.ApplyLanguage(1);

    c.trigger(control);

    if (effect == "start") {
        QCOMPARE(w.Game().Phase(), TPhase::Listening);
        QVERIFY(w.Game().InGame());
    } else if (effect == "toolbar") {
        QVERIFY(!w.ToolBar->isVisible());
    } else if (effect == "hints") {
        QVERIFY(!w.ShowHint());
        QVERIFY(!w.BtnHints->isChecked());
    } else if (effect == "rules") {
        QCOMPARE(c.messages, QStringList{GetText(TText::Rules)});
    } else if (effect == "dutch" || effect == "english") {
        const int language = effect == "dutch" ? 1 : 0;
        QCOMPARE(int(Language), language);
        QCOMPARE(w.BtnLangNL->isChecked(), language == 1);
        QCOMPARE(w.BtnLangUS->isChecked(), language == 0);
    } else if (effect == "font" || effect == "settings") {
        QVERIFY(dialogShown);
    } else if (effect == "exit") {
        QVERIFY(!w.isVisible()); // tunes are off in the fixture
    }
}

void TestCommands::optionsMenuState()
{
    TCommands c;
    TMainWindow &w = *c.window;
    w.MnuOptionsClick();
    QVERIFY(w.MnuOptToolBar->isChecked());
    QVERIFY(w.MnuOptHints->isEnabled());
    QVERIFY(w.MnuOptHints->isChecked());

    w.MnuOptToolBarClick(); // hide: hints greyed and unchecked though still on
    w.MnuOptionsClick();
    QVERIFY(!w.MnuOptToolBar->isChecked());
    QVERIFY(!w.MnuOptHints->isEnabled());
    QVERIFY(!w.MnuOptHints->isChecked());
    QVERIFY(w.ShowHint());

    w.MnuOptToolBarClick();
    w.MnuOptionsClick();
    QVERIFY(w.MnuOptHints->isEnabled());
    QVERIFY(w.MnuOptHints->isChecked());

    QTest::mouseClick(w.BtnHints, Qt::LeftButton); // the button's toggle shows in the menu next time
    w.MnuOptionsClick();
    QVERIFY(!w.MnuOptHints->isChecked());
}

void TestCommands::toolbarToggleRelaysTheKeys()
{
    TCommands c;
    TMainWindow &w = *c.window;
    const QSize window = w.size();
    const int keyHeight = w.PnlKeys->Key(1)->height();
    // The window keeps its size; the keys follow the key panel, so they neither
    // leave a strip empty nor hang past its bottom edge.
    w.MnuOptToolBarClick();
    QTRY_COMPARE(w.PnlKeys->Key(1)->height(), keyHeight + 24);
    QCOMPARE(w.size(), window);
    w.MnuOptToolBarClick();
    QTRY_COMPARE(w.PnlKeys->Key(1)->height(), keyHeight);
    QCOMPARE(w.PnlKeys->Key(1)->geometry().bottom() + 1 + 8, w.PnlKeys->height());
}

void TestCommands::hintsFlagIsReal()
{
    TCommands c;
    TMainWindow &w = *c.window;
    // A tool tip lingers a moment after it is hidden, so each hover names the tip it should raise.
    auto hover = [&](QToolButton *button) {
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(button, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(hover(w.BtnFont), QStringLiteral("Font"));
    w.MnuOptHintsClick();
    QCOMPARE(hover(w.BtnExit), QStringLiteral("Font")); // no new tip
    w.ApplyLanguage(1);
    w.MnuOptHintsClick();
    QCOMPARE(hover(w.BtnSetting), QStringLiteral("Instelling"));
    QToolTip::hideText();
}

void TestCommands::exitWithoutTunesClosesAtOnce()
{
    TCommands c;
    QTest::keyClick(c.window.get(), Qt::Key_X, Qt::AltModifier);
    QVERIFY(!c.window->isVisible());
    QVERIFY(c.tones.Events.empty() || c.tones.Events.back().Hz == 0);
}

void TestCommands::exitWithTunesClosesWhenTheTuneEnds()
{
    TCommands c;
    TMainWindow &w = *c.window;
    Settings.PlayTunes = true;
    w.BtnStart->click(); // a game in progress is abandoned
    c.trigger(QStringLiteral("MnuGameExit"));
    QCOMPARE(QString::fromStdString(w.Game().Melody().Text()), QStringLiteral("8271615141312113"));
    QCOMPARE(c.Prompt(), QStringLiteral("Listen carefully ...")); // left as it was
    QVERIFY(w.isVisible());
    c.tickToEnd();
    QVERIFY(!w.isVisible());
}

void TestCommands::startDuringTheClosingTuneCancelsTheClose()
{
    TCommands c;
    TMainWindow &w = *c.window;
    Settings.PlayTunes = true;
    w.MnuGameExitClick();
    w.TimerTimer();
    w.BtnStart->click();
    c.tickToEnd();
    QVERIFY(w.isVisible());
    QCOMPARE(w.Game().Phase(), TPhase::PlayerTurn);
}

namespace {
QDialogButtonBox *FontButtons(TFontDialog *fonts)
{
    return fonts->findChild<QDialogButtonBox *>(QStringLiteral("Buttons"));
}

// The chooser is whole: its lists filled and shown, a face chosen, the sample shown.
void VerifyWholeChooser(TFontDialog *fonts)
{
    QFontDialog *chooser = fonts->Chooser();
    QVERIFY(chooser && chooser->isVisible());
    const QList<QListView *> lists = chooser->findChildren<QListView *>();
    QCOMPARE(lists.size(), 3); // face, style, size
    for (QListView *list : lists) {
        QVERIFY(list->isVisible());
        QVERIFY(list->model()->rowCount() > 0);
    }
    QVERIFY(chooser->findChild<QLineEdit *>(QStringLiteral("qt_fontDialog_sampleEdit"))->isVisible());
    QTRY_VERIFY(fonts->isAncestorOf(QApplication::focusWidget()));
}

QString Describe(QWidget *control)
{
    QString text = control->property("text").toString();
    if (text.isEmpty())
        text = control->objectName();
    return QString::fromLatin1(control->metaObject()->className()) + QStringLiteral(" \"") + text
           + QStringLiteral("\"");
}
} // namespace

void TestCommands::fontApplyThenCancelKeepsTheApplied_data()
{
    QTest::addColumn<QString>("closing");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close box") << "close";
}

void TestCommands::fontApplyThenCancelKeepsTheApplied()
{
    QFETCH(QString, closing);
    TCommands c;
    TMainWindow &w = *c.window;
    TCommands::onModal([closing](QWidget *dialog) {
        auto *fonts = static_cast<TFontDialog *>(dialog);
        QFont applied(QStringLiteral("Liberation Serif"), 14);
        applied.setBold(true);
        fonts->Chooser()->setCurrentFont(applied);
        fonts->ColorBox()->setCurrentIndex(fonts->ColorBox()->findText(QStringLiteral("Navy")));
        QTest::mouseClick(FontButtons(fonts)->button(QDialogButtonBox::Apply), Qt::LeftButton);
        QVERIFY(fonts->isVisible()); // Apply leaves the dialog open
        fonts->Chooser()->setCurrentFont(QFont(QStringLiteral("Liberation Mono"), 20));
        fonts->ColorBox()->setCurrentIndex(fonts->ColorBox()->findText(QStringLiteral("Red")));
        if (closing == "cancel")
            QTest::mouseClick(FontButtons(fonts)->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        else if (closing == "escape")
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            fonts->close();
    });
    w.MnuOptFontClick();
    QVERIFY(!w.FontDialog->isVisible());
    QCOMPARE(w.WindowFont().family(), QStringLiteral("Liberation Serif"));
    QCOMPARE(w.WindowFont().pixelSize(), 19); // 14 points at 96 pixels per inch
    QVERIFY(w.WindowFont().bold());
    QCOMPARE(w.FontDialog->Font().family(), QStringLiteral("Liberation Serif"));
    QCOMPARE(w.FontDialog->Color(), TColor(0x800000));
    QCOMPARE(w.BtnStart->palette().color(QPalette::ButtonText), QColor(0, 0, 0x80));
    // The next open starts from what was applied.
    TCommands::onModal([](QWidget *dialog) {
        auto *fonts = static_cast<TFontDialog *>(dialog);
        QCOMPARE(fonts->Chooser()->currentFont().family(), QStringLiteral("Liberation Serif"));
        QCOMPARE(fonts->ColorBox()->currentText(), QStringLiteral("Navy"));
        fonts->reject();
    });
    w.MnuOptFontClick();
}

void TestCommands::fontEscapeCancelsAtEveryOpen_data()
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

void TestCommands::fontEscapeCancelsAtEveryOpen()
{
    QFETCH(int, opens);
    QFETCH(QString, from);
    TCommands c;
    TMainWindow &w = *c.window;
    const QFont before = w.WindowFont();
    for (int open = 1; open <= opens; ++open) {
        bool seen = false;
        TCommands::onModal([&](QWidget *dialog) {
            auto *fonts = static_cast<TFontDialog *>(dialog);
            VerifyWholeChooser(fonts);
            if (QTest::currentTestFailed())
                return;
            fonts->Chooser()->setCurrentFont(QFont(QStringLiteral("Liberation Mono"), 20));
            QWidget *target = QApplication::focusWidget();
            if (from.startsWith(QLatin1String("list")))
                target = fonts->Chooser()->findChildren<QListView *>().at(from.back().digitValue());
            else if (from == "colours")
                target = fonts->ColorBox();
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Escape);
            seen = true;
        });
        w.MnuOptFontClick(); // returns once the dialog has closed
        QVERIFY(seen);
        QVERIFY(!w.FontDialog->isVisible());
        QCOMPARE(w.WindowFont(), before);
    }
    // And the open after is whole too.
    TCommands::onModal([](QWidget *dialog) {
        VerifyWholeChooser(static_cast<TFontDialog *>(dialog));
        static_cast<QDialog *>(dialog)->reject();
    });
    w.MnuOptFontClick();
}

void TestCommands::fontReturnIsOkFromEveryControl()
{
    TCommands c;
    TMainWindow &w = *c.window;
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
    w.MnuOptFontClick();
    QVERIFY(controls >= 11); // 3 edits and 3 lists, 2 effects, sample, writing system, colour, 3 buttons

    for (int i = 0; i < controls; ++i) {
        const int size = 9 + i; // points: a different font at every open
        QString pressed;
        TCommands::onModal([&](QWidget *dialog) {
            auto *fonts = static_cast<TFontDialog *>(dialog);
            VerifyWholeChooser(fonts);
            if (QTest::currentTestFailed())
                return;
            fonts->Chooser()->setCurrentFont(QFont(QStringLiteral("Liberation Sans"), size));
            QList<QWidget *> candidates;
            for (QWidget *control : dialog->findChildren<QWidget *>())
                if (control->focusPolicy() != Qt::NoFocus && control->isVisible() && control->isEnabled())
                    candidates << control;
            QWidget *control = candidates.value(i);
            QVERIFY(control);
            pressed = Describe(control);
            control->setFocus();
            QTest::keyClick(control, Qt::Key_Return);
        });
        w.MnuOptFontClick();
        QVERIFY2(w.WindowFont().pixelSize() == FontHeightFromSize(size),
                 qPrintable(QStringLiteral("Return on %1 did not take the font").arg(pressed)));
    }
}

void TestCommands::fontSampleShowsTheColour()
{
    TCommands c;
    TMainWindow &w = *c.window;
    w.FontDialog->SetColor(0x008000); // green, from an earlier choice
    TCommands::onModal([](QWidget *dialog) {
        auto *fonts = static_cast<TFontDialog *>(dialog);
        auto *sample = fonts->Chooser()->findChild<QLineEdit *>(QStringLiteral("qt_fontDialog_sampleEdit"));
        QVERIFY(sample);
        // Drawn, not only set: some pixel of the sample text is the colour.
        auto drawnIn = [sample](const QColor &color) {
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
    w.MnuOptFontClick();
}

void TestCommands::fontColour()
{
    TCommands c;
    TMainWindow &w = *c.window;
    QCOMPARE(w.FontDialog->Color(), clWindowText);
    TCommands::onModal([](QWidget *dialog) {
        auto *fonts = static_cast<TFontDialog *>(dialog);
        QComboBox *colors = fonts->ColorBox();
        QVERIFY(colors->count() >= 17); // the sixteen basic colours and the current one
        QCOMPARE(colors->currentData().toInt(), int(clWindowText));
        colors->setCurrentIndex(colors->findText(QStringLiteral("Red")));
        static_cast<QDialog *>(dialog)->accept();
    });
    w.MnuOptFontClick();
    QCOMPARE(w.FontDialog->Color(), TColor(0x0000FF));
    QCOMPARE(w.FontDialog->Font().family(), QStringLiteral("Arial")); // the face was not touched
    QCOMPARE(w.FontDialog->Font().pixelSize(), 13);
    QCOMPARE(w.BtnStart->palette().color(QPalette::ButtonText), QColor(Qt::red));
    QCOMPARE(w.PnlPrompt->palette().color(QPalette::WindowText), QColor(Qt::red));
}

void TestCommands::minimumSize()
{
    TCommands c;
    TMainWindow &w = *c.window;
    const QSize frame = w.frameGeometry().size() - w.size();
    QCOMPARE(w.minimumSize() + frame, QSize(270, 210));
    w.resize(100, 100);
    QTRY_COMPARE(w.frameGeometry().size(), QSize(270, 210));
}

void TestCommands::settingsCommand_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK takes the copy") << true;
    QTest::newRow("Cancel leaves the settings") << false;
}

void TestCommands::settingsCommand()
{
    QFETCH(bool, accept);
    TCommands c;
    TMainWindow &w = *c.window;
    // A game with a best score and a melody playing.
    w.BtnStart->click();
    w.TimerTimer();
    w.TimerTimer();
    w.PnlKeys->Key(w.Game().Melody().NoteAt(1) % 8 + 1)->click();
    w.TimerTimer();
    w.Game().MnuGameStartClick();
    w.TimerTimer();
    bool timerRanBehindTheDialog = false;
    TCommands::onModal([&](QWidget *dialog) {
        timerRanBehindTheDialog = w.Timer->isActive();
        auto *speed = dialog->findChild<QScrollBar *>(QStringLiteral("ScrlSpeed"));
        speed->setValue(20);
        auto *button = dialog->findChild<QPushButton *>(accept ? QStringLiteral("BtnOK") : QStringLiteral("BtnCancel"));
        QTest::mouseClick(button, Qt::LeftButton);
    });
    w.MnuOptSettingClick();
    QVERIFY(timerRanBehindTheDialog);
    QCOMPARE(int(Settings.Speed), accept ? 20 : 12);
    // Either way the game ends and the best score starts again.
    QCOMPARE(w.Game().Phase(), TPhase::Idle);
    QCOMPARE(w.Game().BestScore(), 0);
    QCOMPARE(w.StatusBar->PanelText(TStatusPanel::BestScore), QString());
    QCOMPARE(c.Prompt(), GetText(TText::PromptIdle));
    QCOMPARE(int(w.Game().Tempo()), int(Settings.Speed));
}

void TestCommands::aboutCommand()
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

void TestCommands::relabelling_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("English") << 0;
    QTest::newRow("Dutch") << 1;
    QTest::newRow("Dutch again") << 1;
}

void TestCommands::relabelling()
{
    QFETCH(int, language);
    TCommands c;
    TMainWindow &w = *c.window;
    if (QByteArray(QTest::currentDataTag()) == "Dutch again")
        w.ApplyLanguage(1);
    w.ApplyLanguage(language);

    auto text = [&](TText id) { return GetText(id, language); };
    QCOMPARE(w.windowTitle(), text(TText::AppTitle));
    QCOMPARE(QApplication::applicationDisplayName(), text(TText::AppTitle));
    QCOMPARE(w.BtnStart->text(), text(TText::BtnStart));
    const std::pair<QMenu *, TText> menus[] = {{w.MnuGame, TText::MnuGame},
                                               {w.MnuOptions, TText::MnuOptions},
                                               {w.MnuOptMidi, TText::MnuOptMidi},
                                               {w.MnuOptLanguage, TText::MnuOptLanguage},
                                               {w.MnuHelp, TText::MnuHelp}};
    for (auto [menu, id] : menus)
        QCOMPARE(menu->title(), text(id));
    const std::pair<QAction *, TText> items[] = {
        {w.MnuGameStart, TText::MnuGameStart}, {w.MnuGameExit, TText::MnuGameExit}, {w.MnuOptToolBar, TText::MnuOptToolBar}, {w.MnuOptHints, TText::MnuOptHints}, {w.MnuOptFont, TText::MnuOptFont}, {w.MnuOptSetting, TText::MnuOptSetting}, {w.MnuOptMidiInput, TText::MnuOptMidiInput}, {w.MnuHelpRules, TText::MnuHelpRules}, {w.MnuHelpAbout, TText::MnuHelpAbout}};
    for (auto [item, id] : items)
        QCOMPARE(item->text(), text(id));
    const std::pair<QToolButton *, TText> hints[] = {{w.BtnExit, TText::HintExit},
                                                     {w.BtnHints, TText::HintHints},
                                                     {w.BtnFont, TText::HintFont},
                                                     {w.BtnSetting, TText::HintSetting},
                                                     {w.BtnHelp, TText::HintHelp}};
    for (auto [button, id] : hints)
        QCOMPARE(button->toolTip(), text(id));
    QCOMPARE(w.StatusBar->PanelText(TStatusPanel::NotesLabel), text(TText::StatusNotes));
    QCOMPARE(w.StatusBar->PanelText(TStatusPanel::ScoreLabel), text(TText::StatusScore));
    QCOMPARE(w.StatusBar->PanelText(TStatusPanel::BestScoreLabel), text(TText::StatusBestScore));
    QCOMPARE(c.Prompt(), text(TText::PromptIdle));
    // Fixed in both languages.
    QCOMPARE(w.MnuOptLangUS->text(), QStringLiteral("&English"));
    QCOMPARE(w.MnuOptLangNL->text(), QStringLiteral("&Nederlands"));
    QCOMPARE(w.BtnLangUS->toolTip(), QStringLiteral("English"));
    QCOMPARE(w.BtnLangNL->toolTip(), QStringLiteral("Nederlands"));
    QCOMPARE(w.BtnLangNL->isChecked(), language == 1);
}

void TestCommands::promptFollowsThePhase()
{
    TCommands c;
    TMainWindow &w = *c.window;
    w.Game().PlayOpeningTune(); // a tune leaves the prompt alone ...
    QCOMPARE(c.Prompt(), QStringLiteral("Press Start to begin"));
    w.ApplyLanguage(1); // ... but a switch sets it by the phase
    QCOMPARE(c.Prompt(), QStringLiteral("Luister goed ..."));
    c.tickToEnd();
    QCOMPARE(c.Prompt(), QStringLiteral("Luister goed ...")); // kept until something sets it
    w.BtnStart->click();
    c.tickToEnd();
    w.ApplyLanguage(0);
    QCOMPARE(c.Prompt(), QStringLiteral("Your turn ..."));
}

void TestCommands::languageMenuChecksFollow()
{
    TCommands c;
    TMainWindow &w = *c.window;
    QTest::mouseClick(w.BtnLangNL, Qt::LeftButton);
    w.MnuOptLanguageClick();
    QVERIFY(w.MnuOptLangNL->isChecked());
    QVERIFY(!w.MnuOptLangUS->isChecked());
    w.MnuOptLangUS->trigger();
    QVERIFY(w.BtnLangUS->isChecked()); // the flag follows at once
    QVERIFY(!w.BtnLangNL->isChecked());
}

void TestCommands::startAcceleratorFollowsTheLanguage()
{
    TCommands c;
    TMainWindow &w = *c.window;
    w.ApplyLanguage(1);
    QTest::keyClick(&w, Qt::Key_S); // S no longer starts in Dutch
    QCOMPARE(w.Game().Phase(), TPhase::Idle);
    QTest::keyClick(&w, Qt::Key_B, Qt::AltModifier);
    QCOMPARE(w.Game().Phase(), TPhase::Listening);
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
