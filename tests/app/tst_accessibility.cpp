// The main window as a screen reader drives and reads it: the toolbar's
// buttons through their accessible actions, and the names of everything in
// the window.
#include "app/status_bar.h"
#include "text/string_table.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QToolButton>

class TstAccessibility : public QObject {
    Q_OBJECT
private slots:
    void init() { Settings = DefaultSettings; }

    // Toggle and Press do what a click does: the command runs, and the check
    // marks of button and menu item show its outcome.
    void toolButtonActions_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("effect");
        const QString toggle = QAccessibleActionInterface::toggleAction();
        const QString press = QAccessibleActionInterface::pressAction();
        for (const QString &action : {toggle, press}) {
            const QByteArray name = action.toLatin1();
            QTest::newRow("hints " + name) << "BtnHints" << action << ""
                                           << "hints off";
            QTest::newRow("Dutch flag " + name) << "BtnLangNL" << action << ""
                                                << "dutch";
            QTest::newRow("English flag from Dutch " + name) << "BtnLangUS" << action << "dutch"
                                                             << "english";
            // The checked flag of the language in use stays checked, as under the mouse.
            QTest::newRow("English flag in English " + name) << "BtnLangUS" << action << ""
                                                             << "english";
            QTest::newRow("hints, toolbar hidden " + name) << "BtnHints" << action << "no toolbar"
                                                           << "hints on";
        }
        QTest::newRow("rules Press") << "BtnHelp" << press << ""
                                     << "rules";
    }

    void toolButtonActions()
    {
        QFETCH(QString, button);
        QFETCH(QString, action);
        QFETCH(QString, before);
        QFETCH(QString, effect);
        TWindowFixture f;
        const TWindowParts &parts = f.parts;
        if (before == "dutch")
            parts.ApplyLanguage(TLanguage::Dutch);
        if (before == "no toolbar")
            parts.MnuOptToolBar()->trigger();
        auto *tool = f.window->findChild<QToolButton *>(button);
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(tool);
        QVERIFY(node && node->actionInterface());
        QCOMPARE(node->role(), tool->isCheckable() ? QAccessible::CheckBox : QAccessible::Button);
        // A greyed button offers nothing; the others offer what is asked here.
        QCOMPARE(node->actionInterface()->actionNames().contains(action), tool->isEnabled());

        node->actionInterface()->doAction(action);

        if (effect == "hints off" || effect == "hints on") {
            const bool on = effect == "hints on";
            QCOMPARE(parts.ShowHint(), on);
            QCOMPARE(parts.BtnHints()->isChecked(), on && parts.ToolBar()->isVisible());
        } else if (effect == "dutch" || effect == "english") {
            const bool dutch = effect == "dutch";
            QVERIFY(CurrentLanguage() == (dutch ? TLanguage::Dutch : TLanguage::English));
            QCOMPARE(parts.MnuGame()->title(), dutch ? QStringLiteral("&Spel") : QStringLiteral("&Game"));
            QCOMPARE(parts.BtnLangNL()->isChecked(), dutch);
            QCOMPARE(parts.BtnLangUS()->isChecked(), !dutch);
        } else if (effect == "rules") {
            QCOMPARE(f.messages, QStringList{GetText(TText::Rules)});
        }
        QCOMPARE(bool(node->state().checked), tool->isChecked());
    }

    // No name with a blank at either end or two together, which a reader
    // would speak; the status bar's spacer is blank space, not a line of text.
    void namesWithoutStrayBlanks()
    {
        TWindowFixture f;
        for (TLanguage language : {TLanguage::English, TLanguage::Dutch}) {
            f.parts.ApplyLanguage(language);
            f.window->Game().UpdateStatus();
            QStringList names;
            const std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
                names << node->text(QAccessible::Name);
                for (int i = 0; i < node->childCount(); ++i)
                    walk(node->child(i));
            };
            walk(QAccessible::queryAccessibleInterface(f.window.get()));
            QVERIFY(names.contains(GetText(TText::StatusScore)));
            for (const QString &name : std::as_const(names))
                QVERIFY2(name == name.trimmed() && !name.contains(QLatin1String("  ")), qPrintable('"' + name + '"'));
        }
        QLabel *spacer = f.parts.StatusBar()->Panel(TStatusPanel::Spacer);
        QCOMPARE(spacer->text(), QStringLiteral(" ")); // as designed, drawn the same
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(spacer);
        QCOMPARE(node->role(), QAccessible::Whitespace);
        QCOMPARE(QAccessible::queryAccessibleInterface(f.parts.StatusBar()->Panel(TStatusPanel::ScoreLabel))->role(),
                 QAccessible::StaticText);
    }
};

QTEST_MAIN(TstAccessibility)
#include "tst_accessibility.moc"
