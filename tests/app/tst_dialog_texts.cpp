// Every dialog and message box of the program, opened as a user opens them
// in both languages, at the desktop's font and at a large one: each label,
// button, group caption and title must show its whole text.
#include "modal.h"
#include "text/string_table.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

namespace {

// Names a widget in a problem line by class, object name and text. The text comes through Qt's
// property system, so one call serves labels and buttons; a widget without that property gives an
// empty string, and a group box is asked for its title instead.
QString Name(const QWidget *widget)
{
    QString text = widget->property("text").toString();
    if (const auto *group = qobject_cast<const QGroupBox *>(widget))
        text = group->title();
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), text);
}

QSize TextSize(const QWidget *widget, const QString &text)
{
    // With TextShowMnemonic the ampersand takes no room: "&Start" is measured as "Start".
    return widget->fontMetrics().size(Qt::TextShowMnemonic, text);
}

// Fills the style option by hand, because QGroupBox's own initStyleOption is protected. The
// caption check and the frame check in Clipped both use it, so both see the same box.
QStyleOptionGroupBox GroupOption(const QGroupBox *group)
{
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = group->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame;
    if (!group->title().isEmpty())
        option.subControls |= QStyle::SC_GroupBoxLabel;
    if (group->isFlat())
        option.features |= QStyleOptionFrame::Flat;
    return option;
}

// Room that a window manager's title bar takes besides the title: a window
// icon and three frame buttons of 20 pixels at least, and a margin at each end.
constexpr int FrameButtonsRoom = 4 * 20 + 2 * 8;

// What in `dialog` does not show its whole text.
QStringList Clipped(QWidget *dialog)
{
    // Problems are gathered, not asserted, so that a single run lists them for all the widgets of
    // a dialog.
    QStringList problems;
    auto report = [&](const QWidget *widget, const QString &what) { problems << Name(widget) + QStringLiteral(": ") + what; };

    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    // The title is measured in bold, the wider case. FrameButtonsRoom is 96, so a title of 150
    // pixels asks for a dialog 246 wide.
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(dialog->windowTitle()) + FrameButtonsRoom;
    if (dialog->frameGeometry().width() < titleWidth)
        report(dialog, QStringLiteral("%1 wide, its title needs %2").arg(dialog->frameGeometry().width()).arg(titleWidth));

    for (QWidget *widget : dialog->findChildren<QWidget *>()) {
        // Widgets that are not on show, such as those on a hidden page, have no settled geometry
        // to judge.
        if (!widget->isVisible())
            continue;
        QString text;
        QRect room; // where the text is drawn, in the widget's coordinates
        QSize need;
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            text = label->text();
            if (text.isEmpty() || !label->pixmap().isNull())
                continue;
            // A wrapping label takes the width it is given, so only its height at that width can
            // fall short; the 0 lets the width test pass. Without wrapping, the hint is the size
            // of the whole text.
            need = label->wordWrap() ? QSize(0, label->heightForWidth(label->width())) : label->minimumSizeHint();
            room = label->rect();
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            text = button->text();
            if (text.isEmpty())
                continue;
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = text;
            // The contents rectangle leaves out the indicator of a check box or radio button and
            // the bevel of a push button, so it is smaller than the widget. Buttons of other kinds
            // are measured as push buttons.
            const QStyle::SubElement contents = qobject_cast<QCheckBox *>(button)      ? QStyle::SE_CheckBoxContents
                                                : qobject_cast<QRadioButton *>(button) ? QStyle::SE_RadioButtonContents
                                                                                       : QStyle::SE_PushButtonContents;
            room = button->style()->subElementRect(contents, &option, button);
            need = TextSize(button, text);
            // Icon and text share the contents rectangle: a 16 pixel icon adds 20 to the width
            // needed.
            if (!button->icon().isNull() && qobject_cast<QPushButton *>(button))
                need.rwidth() += button->iconSize().width() + 4;
        } else if (auto *group = qobject_cast<QGroupBox *>(widget)) {
            text = group->title();
            if (text.isEmpty())
                continue;
            const QStyleOptionGroupBox option = GroupOption(group);
            const QRect caption =
                group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
            if (!group->rect().contains(caption))
                report(group, QStringLiteral("caption drawn past the box"));
            room = caption;
            need = TextSize(group, text);
        } else {
            continue;
        }
        if (need.width() > room.width() || need.height() > room.height())
            report(widget, QStringLiteral("needs %1 x %2, has %3 x %4")
                               .arg(need.width())
                               .arg(need.height())
                               .arg(room.width())
                               .arg(room.height()));
        // Nor may what holds it cut it off: the dialog's edge, or a group's frame and caption.
        const QRect inDialog(widget->mapTo(dialog, room.topLeft()), room.size());
        if (!dialog->rect().contains(inDialog))
            report(widget, QStringLiteral("cut by the dialog's edge"));
        // Only the direct parent is looked at, because geometry() is in the parent's coordinates
        // and so compares directly with the group's contents rectangle.
        if (auto *group = qobject_cast<QGroupBox *>(widget->parentWidget())) {
            const QStyleOptionGroupBox option = GroupOption(group);
            const QRect inside =
                group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, group);
            if (!inside.contains(widget->geometry()))
                report(widget, QStringLiteral("crosses its group's frame"));
        }
    }
    return problems;
}

} // namespace

// QtTest calls init and cleanup around each data row, so every row starts from the default
// settings and the desktop's font, even after a row that failed halfway.
class TstDialogTexts : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Settings = DefaultSettings;
        FDesktopFont = QApplication::font();
    }
    void cleanup() { QApplication::setFont(FDesktopFont); }

    void noDialogClipsText_data();
    void noDialogClipsText();

private:
    // Saved by init before a row can double the font; cleanup puts it back, and the test measures
    // the doubling against it.
    QFont FDesktopFont;
};

void TstDialogTexts::noDialogClipsText_data()
{
    QTest::addColumn<TLanguage>("language");
    QTest::addColumn<bool>("largeFont");
    QTest::newRow("English") << TLanguage::English << false;
    QTest::newRow("Dutch") << TLanguage::Dutch << false;
    QTest::newRow("English, large font") << TLanguage::English << true;
    QTest::newRow("Dutch, large font") << TLanguage::Dutch << true;
}

void TstDialogTexts::noDialogClipsText()
{
    QFETCH(TLanguage, language);
    QFETCH(bool, largeFont);
    if (largeFont) {
        QFont large = QApplication::font();
        // pointSizeF() is -1 for a font set in pixels, so such a font is doubled by its pixel size
        // instead.
        if (large.pointSizeF() > 0)
            large.setPointSizeF(large.pointSizeF() * 2);
        else
            large.setPixelSize(large.pixelSize() * 2);
        QApplication::setFont(large);
        // QFontInfo gives the size really found, so a font that cannot scale fails here and does
        // not pass as a large one.
        QCOMPARE(QFontInfo(QApplication::font()).pixelSize(), 2 * QFontInfo(FDesktopFont).pixelSize());
    }
    TWindowFixture f;
    TMainWindow &w = *f.window;
    const TWindowParts parts(w);
    SetPlainMessageHandler({}); // the real boxes, not the fixture's record
    parts.ApplyLanguage(language);
    // The settings file cannot be written where a folder stands in its way.
    QVERIFY(QDir(f.settingsDir.path()).mkdir(QStringLiteral("cantorel.ini")));

    const std::pair<const char *, std::function<void()>> dialogs[] = {
        {"font dialog", [&] { parts.MnuOptFont()->trigger(); }},
        {"settings dialog", [&] { parts.MnuOptSetting()->trigger(); }},
        {"About box", [&] { parts.MnuHelpAbout()->trigger(); }},
        {"Game over", [&] { ShowPlainMessage(&w, GetText(TText::GameOver)); }},
        {"rules", [&] { parts.MnuHelpRules()->trigger(); }},
        {"no mail program", [&] { ShowPlainMessage(&w, GetText(TText::MailFailed)); }},
        {"no browser", [&] { ShowPlainMessage(&w, GetText(TText::WebFailed)); }},
        {"write error", [&] { w.close(); }},
    };
    QStringList problems;
    for (const auto &[name, open] : dialogs) {
        bool seen = false;
        // The handler is set before open() runs, since the dialog must be measured and closed
        // before open() returns. The name is copied in the capture because C++17 lambdas cannot
        // capture a structured binding directly.
        OnModal([&, name = name](QWidget *dialog) {
            seen = true;
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            for (const QString &problem : Clipped(dialog))
                problems << QString::fromLatin1(name) + QStringLiteral(": ") + problem;
            // Whatever opens here must be a QDialog, as the cast is unchecked. Rejecting ends the
            // dialog and, for the write error, cancels the closing of the window.
            static_cast<QDialog *>(dialog)->reject();
        });
        open();
        QVERIFY2(seen, name);
    }
    QVERIFY(w.isVisible()); // the write error was cancelled: the window stays
    // One failure carries the problems of all the dialogs, a line each.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TstDialogTexts)
#include "tst_dialog_texts.moc"
