/*
 * Drives TSettingDialog through simulated clicks and keys, then checks what it shows and what it
 * leaves in its own FSettings. A test fills FSettings, shows the dialog, works the widgets found
 * by object name, closes it and reads the record back. Where the close result or the modal loop
 * matters, runModal() runs exec() and the test's callback acts inside it, ending in closeBy();
 * elsewhere open() shows the dialog without blocking. The global Settings is put back to a marker
 * value before each run, which lets the closing tests prove that the dialog left it alone.
 * Language tests hold a TLanguageGuard while they switch texts.
 */
#include "language_guard.h"
#include "setting_dialog/setting_dialog.h"
#include "setting_dialog/spoken_caption.h"
#include "settings/game_settings.h"
#include "text/string_table.h"
#include "ui/relabel.h"

#include <QAccessible>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>

// Lets the record travel through test data columns, as acceptedUntouched_data() needs for its `in`
// and `out`.
Q_DECLARE_METATYPE(TGameSettings)

char *toString(const TGameSettings &s)
{
    // QCOMPARE prints this text on a mismatch and then deletes the array, so it has to be one that
    // QTest::toString allocated, not a pointer into a local string.
    return QTest::toString(QStringLiteral("{keys %1, fixed %2, tunes %3, black %4, speed %5}")
                               .arg(s.KeyCount)
                               .arg(s.FixedStart)
                               .arg(s.PlayTunes)
                               .arg(s.BlackKeys)
                               .arg(s.Speed));
}

namespace {

// Something the dialog must never write: it only edits its own copy.
constexpr TGameSettings Sentinel{7, false, false, true, 3};

// The search goes through all levels, so ScrlSpeed is found inside GrpSpeed from the dialog
// itself. The result is null unless both the object name and the type T match, so renaming a
// widget in the dialog means changing its name here too.
template <typename T>
T *part(QWidget &dialog, const char *name)
{
    return dialog.findChild<T *>(QLatin1String(name));
}

// Returns the key count buttons from top to bottom, whatever order they were created in. The index
// plus 3 is the key count: item 0 is 3 keys, item 3 is 6 and item 7 is 10. The dialog keeps
// ownership of the buttons.
QList<QRadioButton *> keyItems(QWidget &dialog)
{
    QList<QRadioButton *> items = part<QGroupBox>(dialog, "GrpKeyCount")->findChildren<QRadioButton *>();
    std::sort(items.begin(), items.end(), [](auto *a, auto *b) { return a->y() < b->y(); });
    return items;
}

// Gives an index into keyItems(), not a key count: 5 means 8 keys. With no button checked the
// result is -1.
int checkedKeyItem(QWidget &dialog)
{
    const auto items = keyItems(dialog);
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->isChecked())
            return i;
    return -1;
}

// Runs the dialog the way the main window does, modally; `interact` works
// inside the modal loop and is expected to close it. Should it fail before
// closing, the dialog is closed with -1 so the test cannot hang.
int runModal(TSettingDialog &dialog, std::function<void()> interact)
{
    // The timer is set before exec() blocks, so `interact` runs once the modal loop is turning. A
    // failed QCOMPARE or QVERIFY inside `interact` returns from that callback alone, not from the
    // test, which is why the dialog may still be visible afterwards. The -1 differs from both
    // Accepted and Rejected, so a test that compares the result fails there as well.
    QTimer::singleShot(0, &dialog, [&dialog, interact] {
        interact();
        if (dialog.isVisible())
            dialog.done(-1);
    });
    return dialog.exec();
}

// A new way of closing needs a case in closeBy() and a row in addClosingRows(), with the result it
// should give.
enum class Closing {
    OkButton,
    EnterOnCheckBox,
    CancelButton,
    Escape,
    CloseBox
};

// Must be called while the dialog is shown, as the last step of a callback. Keys are sent straight
// to the named widget, so it does not matter which one has the focus.
void closeBy(TSettingDialog &dialog, Closing how)
{
    switch (how) {
    case Closing::OkButton:
        QTest::mouseClick(part<QPushButton>(dialog, "BtnOK"), Qt::LeftButton);
        break;
    // Return on a check box must act as OK and not toggle the box.
    // closingStoresEditsAndReportsResult() has just ticked this same box, so a toggle would show
    // up as BlackKeys false in the stored record.
    case Closing::EnterOnCheckBox:
        QTest::keyClick(part<QCheckBox>(dialog, "ChkBlackKeys"), Qt::Key_Return);
        break;
    case Closing::CancelButton:
        QTest::mouseClick(part<QPushButton>(dialog, "BtnCancel"), Qt::LeftButton);
        break;
    case Closing::Escape:
        QTest::keyClick(part<QCheckBox>(dialog, "ChkFixedStart"), Qt::Key_Escape);
        break;
    // close() sends the close event that the title bar's box would send, and QDialog answers it by
    // rejecting.
    case Closing::CloseBox:
        dialog.close();
        break;
    }
}

// Shared by both closing tests, which fetch the columns by these names. Two rows accept and three
// reject.
void addClosingRows()
{
    QTest::addColumn<Closing>("closing");
    QTest::addColumn<int>("result");
    QTest::newRow("OK button") << Closing::OkButton << int(QDialog::Accepted);
    QTest::newRow("Enter on a check box") << Closing::EnterOnCheckBox << int(QDialog::Accepted);
    QTest::newRow("Cancel button") << Closing::CancelButton << int(QDialog::Rejected);
    QTest::newRow("Esc") << Closing::Escape << int(QDialog::Rejected);
    QTest::newRow("close box") << Closing::CloseBox << int(QDialog::Rejected);
}

} // namespace

// Stands after the unnamed namespace because the macro specialises a Qt template, which has to
// happen at global scope.
Q_DECLARE_METATYPE(Closing)

class TstSettingDialog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and again for each data row, so a changed
    // Settings cannot carry over from one row to the next.
    void init() { Settings = Sentinel; }

    // Every way of closing stores the edits into FSettings; only the result
    // tells the caller whether to take them.
    void closingStoresEditsAndReportsResult_data() { addClosingRows(); }
    void closingStoresEditsAndReportsResult()
    {
        QFETCH(Closing, closing);
        QFETCH(int, result);
        TSettingDialog dialog;
        // The fields are keys, fixed start, tunes, black keys and speed. The callback below
        // changes all but the tunes, which must come back true as given here.
        dialog.FSettings = {5, false, true, false, 7};

        const int got = runModal(dialog, [&] {
            QTest::mouseClick(keyItems(dialog).at(3), Qt::LeftButton);
            QTest::mouseClick(part<QCheckBox>(dialog, "ChkFixedStart"), Qt::LeftButton);
            QTest::mouseClick(part<QCheckBox>(dialog, "ChkBlackKeys"), Qt::LeftButton);
            auto *speed = part<QScrollBar>(dialog, "ScrlSpeed");
            // Each Page Down adds 5 and the arrow adds 1, so the speed goes 7, 12, 17, 18.
            QTest::keyClick(speed, Qt::Key_PageDown);
            QTest::keyClick(speed, Qt::Key_PageDown);
            QTest::keyClick(speed, Qt::Key_Right);
            closeBy(dialog, closing);
        });

        QCOMPARE(got, result);
        QVERIFY(!dialog.isVisible());
        // The same record is expected in the rejected rows too: item 3 is 6 keys, both clicked
        // boxes are now true, and the speed is 18.
        QCOMPARE(dialog.FSettings, (TGameSettings{6, true, true, true, 18}));
        QCOMPARE(Settings, Sentinel);
    }

    // The Default button fills the widgets and leaves the dialog open; the values reach FSettings
    // on closing, even by Cancel. The test starts from a record that differs from the defaults in
    // all five fields, so a field the button skipped would be noticed.
    void defaultShowsDefaultsWithoutTakingThem_data() { addClosingRows(); }
    void defaultShowsDefaultsWithoutTakingThem()
    {
        QFETCH(Closing, closing);
        QFETCH(int, result);
        TSettingDialog dialog;
        dialog.FSettings = {4, false, false, false, 3};

        const int got = runModal(dialog, [&] {
            QTest::mouseClick(part<QPushButton>(dialog, "BtnDefault"), Qt::LeftButton);
            QVERIFY(dialog.isVisible());
            // Item 5 is 8 keys, the default.
            QCOMPARE(checkedKeyItem(dialog), 5);
            QVERIFY(part<QCheckBox>(dialog, "ChkFixedStart")->isChecked());
            QVERIFY(part<QCheckBox>(dialog, "ChkPlayTunes")->isChecked());
            QVERIFY(part<QCheckBox>(dialog, "ChkBlackKeys")->isChecked());
            QCOMPARE(part<QScrollBar>(dialog, "ScrlSpeed")->value(), 12);
            QCOMPARE(part<QLabel>(dialog, "LblSpeed")->text(), QStringLiteral("12"));
            closeBy(dialog, closing);
        });

        QCOMPARE(got, result);
        QCOMPARE(Settings, Sentinel);
        QCOMPARE(dialog.FSettings, DefaultSettings);
    }

    // Shown and accepted untouched, a record comes back as it went in, or
    // repaired into the dialog's ranges.
    void acceptedUntouched_data()
    {
        QTest::addColumn<TGameSettings>("in");
        QTest::addColumn<TGameSettings>("out");
        // The remainders vary the mix of flags from one key count to the next, so two swapped
        // boxes would show. For 4 keys the record is {4, true, false, true, 8}.
        for (std::uint8_t keys = MinKeyCount; keys <= MaxKeyCount; ++keys) {
            const TGameSettings s{keys, keys % 2 == 0, keys % 3 == 0, keys % 4 == 0, std::uint8_t(keys * 2)};
            QTest::addRow("%d keys", keys) << s << s;
        }
        // The two ends of the speed range are legal and must pass unchanged.
        QTest::newRow("slowest") << TGameSettings{8, true, false, true, 1} << TGameSettings{8, true, false, true, 1};
        QTest::newRow("fastest") << TGameSettings{8, false, true, false, 24} << TGameSettings{8, false, true, false, 24};
        // A value out of range goes to the nearer end and the other fields stay as they were. 255
        // keys must become 10 and not 3, which also shows that the byte is not taken for a
        // negative number.
        QTest::newRow("no keys") << TGameSettings{0, true, true, true, 12} << TGameSettings{3, true, true, true, 12};
        QTest::newRow("2 keys") << TGameSettings{2, true, true, true, 12} << TGameSettings{3, true, true, true, 12};
        QTest::newRow("11 keys") << TGameSettings{11, true, true, true, 12} << TGameSettings{10, true, true, true, 12};
        QTest::newRow("255 keys") << TGameSettings{255, true, true, true, 12} << TGameSettings{10, true, true, true, 12};
        QTest::newRow("speed 0") << TGameSettings{8, true, true, true, 0} << TGameSettings{8, true, true, true, 1};
        QTest::newRow("speed 25") << TGameSettings{8, true, true, true, 25} << TGameSettings{8, true, true, true, 24};
        QTest::newRow("speed 255") << TGameSettings{8, true, true, true, 255} << TGameSettings{8, true, true, true, 24};
    }
    void acceptedUntouched()
    {
        QFETCH(TGameSettings, in);
        QFETCH(TGameSettings, out);
        TSettingDialog dialog;
        dialog.FSettings = in;

        const int got = runModal(dialog, [&] {
            // Checked before closing, so the repair has to be visible as soon as the dialog is
            // shown and not just in the stored record.
            QCOMPARE(checkedKeyItem(dialog), out.KeyCount - 3);
            QCOMPARE(part<QLabel>(dialog, "LblSpeed")->text(), QString::number(out.Speed));
            closeBy(dialog, Closing::OkButton);
        });

        QCOMPARE(got, int(QDialog::Accepted));
        QCOMPARE(dialog.FSettings, out);
    }

    // Clamping a stray speed may leave the bar where it was, which emits no
    // change; the number must still follow the bar.
    void speedNumberFollowsClampedBarOnReshow()
    {
        TSettingDialog dialog;
        dialog.FSettings.Speed = 24;
        runModal(dialog, [&] { closeBy(dialog, Closing::OkButton); });
        // The first showing left the bar at 24, and 30 is clamped to 24, so the bar sees no
        // change. Both showings must use the same dialog object, since a new one need not have its
        // bar at 24 already.
        dialog.FSettings.Speed = 30;
        runModal(dialog, [&] {
            QCOMPARE(part<QScrollBar>(dialog, "ScrlSpeed")->value(), 24);
            QCOMPARE(part<QLabel>(dialog, "LblSpeed")->text(), QStringLiteral("24"));
            closeBy(dialog, Closing::OkButton);
        });
        QCOMPARE(dialog.FSettings.Speed, std::uint8_t(24));
    }

    void speedBar_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("right") << 12 << int(Qt::Key_Right) << 13;
        QTest::newRow("left") << 12 << int(Qt::Key_Left) << 11;
        // The bar lies flat, yet Up lowers the value and Down raises it, like Left and Right.
        QTest::newRow("up") << 12 << int(Qt::Key_Up) << 11;
        QTest::newRow("down") << 12 << int(Qt::Key_Down) << 13;
        QTest::newRow("large step back") << 12 << int(Qt::Key_PageUp) << 7;
        QTest::newRow("large step on") << 12 << int(Qt::Key_PageDown) << 17;
        // 22 + 5 would be 27 and 3 - 5 would be -2; a step that overshoots stops at the end of the
        // range instead of being refused.
        QTest::newRow("large step stops at 24") << 22 << int(Qt::Key_PageDown) << 24;
        QTest::newRow("large step stops at 1") << 3 << int(Qt::Key_PageUp) << 1;
        QTest::newRow("right at 24 cannot reach 25") << 24 << int(Qt::Key_Right) << 24;
        QTest::newRow("end") << 12 << int(Qt::Key_End) << 24;
        QTest::newRow("home") << 12 << int(Qt::Key_Home) << 1;
    }
    void speedBar()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, expected);
        TSettingDialog dialog;
        // Set before open(), because the dialog loads FSettings when it is shown. Unlike exec(),
        // open() returns at once, so the test can work the bar without a callback, and accept()
        // below stores the result.
        dialog.FSettings.Speed = std::uint8_t(start);
        dialog.open();
        auto *bar = part<QScrollBar>(dialog, "ScrlSpeed");
        QCOMPARE(bar->orientation(), Qt::Horizontal);
        QCOMPARE(bar->minimum(), 1);
        QCOMPARE(bar->maximum(), 24);
        QCOMPARE(bar->pageStep(), 5);

        QTest::keyClick(bar, Qt::Key(key));
        QCOMPARE(bar->value(), expected);
        QCOMPARE(part<QLabel>(dialog, "LblSpeed")->text(), QString::number(expected));
        dialog.accept();
        QCOMPARE(dialog.FSettings.Speed, std::uint8_t(expected));
    }

    void captions_data()
    {
        QTest::addColumn<TLanguage>("language");
        QTest::addColumn<TLanguage>("before");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("defaultButton");
        // `before` is the other language in both rows, so a text left over from the first showing
        // cannot match.
        QTest::newRow("English") << TLanguage::English << TLanguage::Dutch << "Game settings"
                                 << "&Default";
        QTest::newRow("Dutch") << TLanguage::Dutch << TLanguage::English << "Instellingen"
                               << "&Beginwaarden";
    }
    // Shown once in the other language first, with no switch announced in
    // between: every show relabels.
    void captions()
    {
        QFETCH(TLanguage, language);
        QFETCH(TLanguage, before);
        QFETCH(QString, caption);
        QFETCH(QString, defaultButton);
        const TLanguageGuard guard(before);
        TSettingDialog dialog;
        runModal(dialog, [&] { closeBy(dialog, Closing::CancelButton); });
        // No RelabelWindows() follows here, unlike in switchRelabelsTheOpenDialog(), so the new
        // texts can come from nothing but the second showing.
        SetCurrentLanguage(language);

        runModal(dialog, [&] {
            // The caption and the Default button are compared with text written out in the rows,
            // which pins the language itself. The checks below compare with the string table, and
            // so prove that each widget uses the right entry.
            QCOMPARE(dialog.windowTitle(), caption);
            QCOMPARE(part<QPushButton>(dialog, "BtnDefault")->text(), defaultButton);
            const TLanguage lang = language;
            QCOMPARE(part<QGroupBox>(dialog, "GrpKeyCount")->title(), GetText(TText::SettingKeyCount, lang));
            QCOMPARE(part<QCheckBox>(dialog, "ChkFixedStart")->text(), GetText(TText::SettingFixedStart, lang));
            QCOMPARE(part<QCheckBox>(dialog, "ChkPlayTunes")->text(), GetText(TText::SettingPlayTunes, lang));
            QCOMPARE(part<QCheckBox>(dialog, "ChkBlackKeys")->text(), GetText(TText::SettingBlackKeys, lang));
            QCOMPARE(part<QGroupBox>(dialog, "GrpSpeed")->title(), GetText(TText::SettingSpeed, lang));
            QCOMPARE(part<QLabel>(dialog, "LblSlow")->text(), GetText(TText::SettingSlow, lang));
            QCOMPARE(part<QLabel>(dialog, "LblFast")->text(), GetText(TText::SettingFast, lang));
            QCOMPARE(part<QPushButton>(dialog, "BtnCancel")->text(), GetText(TText::SettingCancel, lang));
            QCOMPARE(part<QPushButton>(dialog, "BtnOK")->text(), QStringLiteral("OK"));
            QStringList items;
            for (auto *item : keyItems(dialog))
                items << item->text();
            // An accelerator is a single character, so 10 takes its 0. The blank and the mark
            // belong to the visible text alone; spokenNames() expects the bare numbers.
            QCOMPARE(items, (QStringList{" &3", " &4", " &5", " &6", " &7", " &8", " &9", "1&0"}));
            closeBy(dialog, Closing::CancelButton);
        });
    }

    void spokenNames_data()
    {
        QTest::addColumn<TLanguage>("language");
        QTest::newRow("English") << TLanguage::English;
        QTest::newRow("Dutch") << TLanguage::Dutch;
    }
    // What a screen reader says of each part: the key items by their numbers
    // alone, and no name with the accelerator's mark or a blank at either end.
    void spokenNames()
    {
        QFETCH(TLanguage, language);
        const TLanguageGuard guard(language);
        TSettingDialog dialog;
        runModal(dialog, [&] {
            QStringList items;
            for (QRadioButton *item : keyItems(dialog))
                items << QAccessible::queryAccessibleInterface(item)->text(QAccessible::Name);
            QCOMPARE(items, (QStringList{"3", "4", "5", "6", "7", "8", "9", "10"}));
            QStringList names;
            // Visits a node before its children, so the dialog's own name comes first in the list.
            // It is a std::function because the lambda has to call itself by name.
            const std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
                names << node->text(QAccessible::Name);
                for (int i = 0; i < node->childCount(); ++i)
                    walk(node->child(i));
            };
            walk(QAccessible::queryAccessibleInterface(&dialog));
            QCOMPARE(names.first(), GetText(TText::SettingCaption));
            QVERIFY(names.contains(SpokenCaption(GetText(TText::SettingKeyCount))));
            // Looks at the names directly and does not go through SpokenCaption(), so a mistake in
            // that function would be caught too. An empty name passes.
            for (const QString &name : names)
                QVERIFY2(name == name.trimmed() && !name.contains(QLatin1Char('&')), qPrintable('"' + name + '"'));
            closeBy(dialog, Closing::CancelButton);
        });
    }

    // A switch while it is open relabels it at once and leaves the edits alone.
    void switchRelabelsTheOpenDialog()
    {
        const TLanguageGuard guard;
        TSettingDialog dialog;
        dialog.FSettings = DefaultSettings;
        const int got = runModal(dialog, [&] {
            // Item 2 is 5 keys. This choice and the speed of 20 both differ from the defaults of 8
            // and 12 in FSettings, so a relabel that loaded the record again would undo them
            // visibly.
            keyItems(dialog)[2]->click();
            part<QScrollBar>(dialog, "ScrlSpeed")->setValue(20);
            SetCurrentLanguage(TLanguage::Dutch);
            RelabelWindows();
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Instellingen"));
            QCOMPARE(part<QGroupBox>(dialog, "GrpSpeed")->title(), QStringLiteral("&Snelheid"));
            // The bar has no text of its own and is named after its group, without the accelerator
            // mark that the group's title keeps.
            QCOMPARE(part<QScrollBar>(dialog, "ScrlSpeed")->accessibleName(), QStringLiteral("Snelheid"));
            QCOMPARE(checkedKeyItem(dialog), 2);
            QCOMPARE(part<QLabel>(dialog, "LblSpeed")->text(), QStringLiteral("20"));
            closeBy(dialog, Closing::OkButton);
        });
        QCOMPARE(got, int(QDialog::Accepted));
        QCOMPARE(dialog.FSettings.KeyCount, std::uint8_t(5));
        QCOMPARE(dialog.FSettings.Speed, std::uint8_t(20));
    }

    // Each rectangle is x, y, width and height within the named parent, not within the dialog.
    // ScrlSpeed at (7, 16) in GrpSpeed at (120, 86) thus lies at (127, 102) in the dialog. Moving
    // a group does not change the rows of its children.
    void geometry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("Bevel1") << "Bevel1"
                                << "SettingDialog" << QRect(8, 8, 289, 241);
        QTest::newRow("GrpKeyCount") << "GrpKeyCount"
                                     << "SettingDialog" << QRect(16, 16, 95, 217);
        QTest::newRow("ChkFixedStart") << "ChkFixedStart"
                                       << "SettingDialog" << QRect(124, 22, 162, 17);
        QTest::newRow("ChkPlayTunes") << "ChkPlayTunes"
                                      << "SettingDialog" << QRect(124, 43, 162, 17);
        QTest::newRow("ChkBlackKeys") << "ChkBlackKeys"
                                      << "SettingDialog" << QRect(124, 63, 162, 17);
        QTest::newRow("GrpSpeed") << "GrpSpeed"
                                  << "SettingDialog" << QRect(120, 86, 166, 50);
        QTest::newRow("ScrlSpeed") << "ScrlSpeed"
                                   << "GrpSpeed" << QRect(7, 16, 152, 16);
        QTest::newRow("LblSlow") << "LblSlow"
                                 << "GrpSpeed" << QRect(8, 33, 50, 14);
        QTest::newRow("LblSpeed") << "LblSpeed"
                                  << "GrpSpeed" << QRect(61, 33, 45, 13);
        QTest::newRow("LblFast") << "LblFast"
                                 << "GrpSpeed" << QRect(110, 33, 50, 14);
        QTest::newRow("BtnDefault") << "BtnDefault"
                                    << "SettingDialog" << QRect(122, 145, 162, 25);
        QTest::newRow("BtnCancel") << "BtnCancel"
                                   << "SettingDialog" << QRect(122, 175, 162, 25);
        QTest::newRow("BtnOK") << "BtnOK"
                               << "SettingDialog" << QRect(122, 207, 162, 25);
    }
    void geometry()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, rect);
        TSettingDialog dialog;
        dialog.open();
        // Asks for a plain QWidget, so one lookup serves frames, groups, labels and buttons alike.
        auto *widget = dialog.findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget()->objectName(), parent);
        QCOMPARE(widget->geometry(), rect);
    }

    void formIsFixedAndCentredOnTheScreen()
    {
        QWidget owner;
        // The owner is small and sits in the corner, so a dialog centred on its owner instead of
        // on the screen would fail the offset check.
        owner.setGeometry(0, 0, 120, 80);
        owner.show();
        TSettingDialog dialog(&owner);
        dialog.open();
        QCOMPARE(dialog.size(), QSize(305, 260));
        // Equal minimum and maximum sizes are what keep the user from resizing the form.
        QCOMPARE(dialog.minimumSize(), QSize(305, 260));
        QCOMPARE(dialog.maximumSize(), QSize(305, 260));
        QCOMPARE(dialog.font().pixelSize(), 11);
        // family() gives the name that was asked for, not the font the system found for it, so
        // this holds where that font is not installed.
        QCOMPARE(dialog.font().family(), QStringLiteral("MS Sans Serif"));
        // Measured with the window frame and without the areas the desktop reserves. The tolerance
        // of 2 pixels, both axes together, leaves room for halves lost in rounding.
        const QPoint offset = dialog.frameGeometry().center() - owner.screen()->availableGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("off centre by %1,%2").arg(offset.x()).arg(offset.y())));
    }

    // One column, rows of equal height, all inside the group below its caption.
    void keyItemsInOneColumn()
    {
        TSettingDialog dialog;
        dialog.open();
        const auto items = keyItems(dialog);
        QCOMPARE(items.size(), 8);
        const int rowHeight = items[0]->height();
        QVERIFY(rowHeight >= items[0]->fontMetrics().height());
        for (int i = 0; i < items.size(); ++i) {
            QCOMPARE(items[i]->x(), 8);
            QCOMPARE(items[i]->width(), items[0]->width());
            // 95 and 217 are the size of GrpKeyCount in geometry_data(). QRect::right() is the
            // last column inside the rectangle, so an item may reach column 93 and leaves column
            // 94 to the frame.
            QVERIFY(items[i]->geometry().right() < 95 - 1); // inside the frame's right edge
            QVERIFY(items[i]->width() >= items[i]->sizeHint().width());
            QCOMPARE(items[i]->height(), rowHeight);
            // Rows follow one another without gaps: item 7 starts exactly seven row heights below
            // item 0.
            QCOMPARE(items[i]->y(), items[0]->y() + i * rowHeight);
        }
        QVERIFY(items[0]->y() > items[0]->fontMetrics().height());
        QVERIFY(items.last()->geometry().bottom() < 217);
    }

    void focusStartsOnOkAndTabFollowsTheDesignedOrder()
    {
        TSettingDialog dialog;
        // Makes item 3 the checked one, which decides where Tab enters the group.
        dialog.FSettings.KeyCount = 6;
        dialog.open();
        // The focus and Tab checks need an active window, so the test waits for that first.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(dialog.focusWidget(), part<QPushButton>(dialog, "BtnOK"));

        // Tabs on from wherever the focus is and lists the names it lands on, so each call
        // continues where the last one ended.
        const auto walk = [&](int steps) {
            QStringList names;
            for (int i = 0; i < steps; ++i) {
                QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
                names << dialog.focusWidget()->objectName();
            }
            return names;
        };
        // Tab stops at the checked button alone, so the eight items count as one stop, reached
        // under this button's name.
        const QString item6keys = keyItems(dialog).at(3)->objectName();
        // The order is not that of the layout: the speed bar comes before two of the check boxes.
        // Eight steps lead back to OK, where the walk began.
        QCOMPARE(walk(8), (QStringList{"BtnCancel", item6keys, "ChkFixedStart", "ScrlSpeed", "BtnDefault",
                                       "ChkPlayTunes", "ChkBlackKeys", "BtnOK"}));

        // The arrows move the choice within the group, which stays one stop.
        walk(2);
        // Two steps from OK, past Cancel, put the focus on the 6 keys item. Down then moves both
        // the focus and the choice to item 4, 7 keys, and the next Tab must leave the group
        // instead of going to item 5.
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Down);
        QCOMPARE(checkedKeyItem(dialog), 4);
        QCOMPARE(walk(1), QStringList{"ChkFixedStart"});
        dialog.accept();
        QCOMPARE(dialog.FSettings.KeyCount, std::uint8_t(7));
    }
};

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TstSettingDialog)
#include "tst_setting_dialog.moc"
