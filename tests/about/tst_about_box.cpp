/*
 * Drives the About box through its widgets and checks texts, layout, fonts, icon, links and
 * closing, with recorders in place of the URL opener and the message box. init installs the
 * recorders and empties their lists; a click on a link then runs the box's own code into them, and
 * the test reads back what arrived. Widgets are looked up by object name, so a renamed widget
 * breaks the tests even if the box looks the same. The interface language is global, so the tests
 * that depend on it hold a TLanguageGuard.
 */
#include "about/about_box.h"
#include "about/maker.h"
#include "about/url_opener.h"
#include "language_guard.h"
#include "text/string_table.h"
#include "ui/plain_message.h"
#include "ui/relabel.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QUrlQuery>

namespace {

// Finds a child by object name and type. A name that exists under another type gives null, and
// callers use the result unchecked, so T must match: QLabel unless stated, QPushButton for the OK
// button.
template <typename T = QLabel>
T *part(QWidget &box, const char *name)
{
    return box.findChild<T *>(QLatin1String(name));
}

// One solid colour throughout, so a pixel taken from the middle has that colour at whatever size
// the icon is drawn.
QIcon squareIcon(const QColor &colour)
{
    QPixmap pixmap(64, 64);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

} // namespace

// Qt Test runs the private slots as tests, apart from init and cleanup, which surround each run,
// and the _data slots, which supply rows to the test of the same name.
class TstAboutBox : public QObject {
    Q_OBJECT

    QList<QUrl> FOpened;
    // What the recording opener answers: false makes the box believe that nothing could be
    // launched. The URL is recorded either way.
    bool FOpenSucceeds = true;
    // FMessages and FMessageParents grow together, so the same index in both belongs to one
    // message.
    QStringList FMessages;
    QList<QWidget *> FMessageParents;

private slots:
    // Runs before each test, and again before each data row, so a row never sees the URLs or
    // messages of the one before it.
    void init()
    {
        FOpened.clear();
        FOpenSucceeds = true;
        FMessages.clear();
        FMessageParents.clear();
        SetUrlOpener([this](const QUrl &url) {
            FOpened << url;
            return FOpenSucceeds;
        });
        SetPlainMessageHandler([this](QWidget *parent, const QString &text) {
            FMessageParents << parent;
            FMessages << text;
        });
        // A failed check leaves its test at once, so icon() could end with its red icon still set;
        // clearing it here keeps that from reaching the next test.
        QApplication::setWindowIcon(QIcon());
    }

    // Runs after failed tests too. The handlers capture this, so they must not stay installed
    // beyond the test object's life.
    void cleanup()
    {
        SetUrlOpener({});
        SetPlainMessageHandler({});
    }

    // The box is never opened here, so the texts can only come from its construction. The guard
    // stands first because Dutch must be in force by then.
    void filledAtCreation()
    {
        const TLanguageGuard dutch(TLanguage::Dutch);
        TAboutBox box;
        QCOMPARE(box.windowTitle(), QStringLiteral("Info"));
        QCOMPARE(part(box, "ProgIdn")->text(), QStringLiteral("Cantorel v1.1 - 12 maart 2000"));
        QCOMPARE(part(box, "Copyright")->text(), QString::fromUtf8(MakerCopyright));
    }

    // The before column holds the opposite language, so text left from the first show cannot pass:
    // in the Dutch row a box that did not refill would still be captioned About, not Info. The
    // product name in the identification line stays Cantorel in Dutch, while the title becomes
    // Kantorel.
    void lines_data()
    {
        QTest::addColumn<TLanguage>("language");
        QTest::addColumn<TLanguage>("before");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("identification");
        QTest::newRow("English") << TLanguage::English << TLanguage::Dutch << "About"
                                 << "Cantorel"
                                 << "Cantorel v1.1 - Mar 12, 2000";
        QTest::newRow("Dutch") << TLanguage::Dutch << TLanguage::English << "Info"
                               << "Kantorel"
                               << "Cantorel v1.1 - 12 maart 2000";
    }
    // Created and shown once in the other language first, with no switch
    // announced in between: every show refills.
    void lines()
    {
        QFETCH(TLanguage, language);
        QFETCH(TLanguage, before);
        QFETCH(QString, caption);
        QFETCH(QString, title);
        QFETCH(QString, identification);
        const TLanguageGuard guard(before);
        TAboutBox box;
        box.open();
        box.accept();
        // Sets the global only. Without RelabelWindows no LanguageChange event is sent, which
        // leaves the second open as the one occasion to refill.
        SetCurrentLanguage(language);
        box.open();

        QCOMPARE(box.windowTitle(), caption);
        QCOMPARE(part(box, "ProgTitle")->text(), title);
        QCOMPARE(part(box, "ProgIdn")->text(), identification);
        // From here on the expected texts are the same in both rows.
        QCOMPARE(part(box, "ProgTarget")->text(), QStringLiteral("Windows 95/NT"));
        QCOMPARE(part(box, "Copyright")->text(), QString::fromUtf8(MakerCopyright));
        QCOMPARE(part(box, "Email")->text(), QString::fromUtf8(MakerEmail));
        QCOMPARE(part(box, "Website")->text(), QString::fromUtf8(MakerWebsite));
        QCOMPARE(part<QPushButton>(box, "OKButton")->text(), QStringLiteral("OK"));
    }

    // A switch while it is open relabels it at once, the mail subject with it.
    void switchRelabelsTheOpenBox()
    {
        const TLanguageGuard guard;
        TAboutBox box;
        box.open();
        SetCurrentLanguage(TLanguage::Dutch);
        // Delivers the event before it returns, so the checks can follow without running the event
        // loop.
        RelabelWindows();
        QCOMPARE(box.windowTitle(), QStringLiteral("Info"));
        QCOMPARE(part(box, "ProgTitle")->text(), QStringLiteral("Kantorel"));
        QCOMPARE(part(box, "ProgIdn")->text(), QStringLiteral("Cantorel v1.1 - 12 maart 2000"));
        QCOMPARE(part(box, "ProgIcon")->accessibleName(), QStringLiteral("Kantorel"));
        // The subject is checked through a real click, which shows that the link was renewed along
        // with the visible labels.
        QTest::mouseClick(part(box, "Email"), Qt::LeftButton);
        QCOMPARE(FOpened.size(), 1);
        QCOMPARE(QUrlQuery(FOpened[0]).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                 QStringLiteral("Over Cantorel v1.1"));
    }

    void makerLinesAreNeutral()
    {
        QVERIFY(QString::fromUtf8(MakerEmail).endsWith(QLatin1String("example.org")));
        // Section -2 counts from the right and keeps the last two parts of the host, so a.b.c
        // gives b.c and a leading www makes no difference.
        QCOMPARE(QUrl(QString::fromUtf8(MakerWebsite)).host().section(QLatin1Char('.'), -2),
                 QStringLiteral("example.org"));
    }

    // Positions are relative to the named parent, not to the box. The text lines run from 10 to
    // 270 inside the 281 wide panel, centred on 140, and the icon shares that centre: 124 + 32 / 2
    // = 140.
    void geometry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("Panel") << "Panel"
                               << "AboutBox" << QRect(8, 8, 281, 194);
        QTest::newRow("ProgTitle") << "ProgTitle"
                                   << "Panel" << QRect(10, 16, 260, 22);
        QTest::newRow("ProgIdn") << "ProgIdn"
                                 << "Panel" << QRect(10, 40, 260, 22);
        QTest::newRow("ProgIcon") << "ProgIcon"
                                  << "Panel" << QRect(124, 72, 32, 32);
        QTest::newRow("ProgTarget") << "ProgTarget"
                                    << "Panel" << QRect(10, 115, 260, 13);
        QTest::newRow("Copyright") << "Copyright"
                                   << "Panel" << QRect(10, 136, 260, 14);
        QTest::newRow("Email") << "Email"
                               << "Panel" << QRect(10, 154, 260, 14);
        QTest::newRow("Website") << "Website"
                                 << "Panel" << QRect(10, 171, 260, 14);
        QTest::newRow("OKButton") << "OKButton"
                                  << "AboutBox" << QRect(111, 217, 75, 25);
    }
    void geometry()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, rect);
        TAboutBox box;
        box.open();
        // Looked up as a plain QWidget, since the rows mix labels, a button and the panel.
        auto *widget = box.findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget()->objectName(), parent);
        QCOMPARE(widget->geometry(), rect);
    }

    // The owner is small and sits in the screen's corner, so a box centred on its owner instead of
    // on the screen would land far off and fail.
    void formAndFonts()
    {
        QWidget owner;
        owner.setGeometry(0, 0, 120, 80);
        owner.show();
        TAboutBox box(&owner);
        box.open();
        QCOMPARE(box.size(), QSize(298, 256));
        // Equal minimum and maximum sizes are what make the dialog impossible to resize.
        QCOMPARE(box.minimumSize(), box.maximumSize());
        QCOMPARE(box.font().pixelSize(), 11);
        const QPoint offset = box.frameGeometry().center() - owner.screen()->availableGeometry().center();
        // Centres are whole pixels and halving an even width or height rounds, so a pixel or so in
        // each direction is tolerated.
        QVERIFY(offset.manhattanLength() <= 2);

        QCOMPARE(part(box, "ProgTitle")->font().pixelSize(), 13);
        QVERIFY(part(box, "ProgTitle")->font().bold());
        QCOMPARE(part(box, "ProgIdn")->font().pixelSize(), 13);
        // Same 13 pixels as the title, against the dialog's 11; only the weight sets the two lines
        // apart.
        QVERIFY(!part(box, "ProgIdn")->font().bold());
        for (const char *name : {"ProgTitle", "ProgIdn", "ProgTarget", "Copyright", "Email", "Website"})
            QVERIFY2(part(box, name)->alignment() & Qt::AlignHCenter, name);
        QVERIFY(part<QPushButton>(box, "OKButton")->isDefault());
    }

    void addressesLookLikeLinks()
    {
        TAboutBox box;
        box.open();
        for (const char *name : {"Email", "Website"}) {
            QLabel *link = part(box, name);
            QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
            QVERIFY(link->font().underline());
            QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        }
        // The counterpart: underlining belongs to the two links and must not spread to the other
        // labels through a shared font.
        QVERIFY(!part(box, "Copyright")->font().underline());
    }

    // The icon is set, then removed, between shows of one box, so it has to be read again at each
    // open. The accept calls matter: opening a box that is still visible would not be a new show.
    void icon()
    {
        TAboutBox box;
        box.open();
        QVERIFY(part(box, "ProgIcon")->pixmap().isNull());
        box.accept();

        QApplication::setWindowIcon(squareIcon(Qt::red));
        box.open();
        const QPixmap shown = part(box, "ProgIcon")->pixmap();
        QVERIFY(!shown.isNull());
        QCOMPARE(shown.toImage().pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
        box.accept();

        QApplication::setWindowIcon(QIcon());
        box.open();
        QVERIFY(part(box, "ProgIcon")->pixmap().isNull());
    }

    // The URLs are compared in encoded form, where a space in the subject must be %20. Web rows
    // carry a null subject, which tells the test to skip the subject check.
    void clickOpensAddress_data()
    {
        QTest::addColumn<TLanguage>("language");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QString>("subject");
        const QByteArray mail = "mailto:" + QByteArray(MakerEmail) + "?subject=";
        QTest::newRow("mail, English") << TLanguage::English << "Email" << mail + "About%20Cantorel%20v1.1"
                                       << "About Cantorel v1.1";
        QTest::newRow("mail, Dutch") << TLanguage::Dutch << "Email" << mail + "Over%20Cantorel%20v1.1"
                                     << "Over Cantorel v1.1";
        QTest::newRow("web, English") << TLanguage::English << "Website" << QByteArray(MakerWebsite) << QString();
        QTest::newRow("web, Dutch") << TLanguage::Dutch << "Website" << QByteArray(MakerWebsite) << QString();
    }
    void clickOpensAddress()
    {
        QFETCH(TLanguage, language);
        QFETCH(QString, link);
        QFETCH(QByteArray, url);
        QFETCH(QString, subject);
        const TLanguageGuard guard(language);
        TAboutBox box;
        box.open();

        // Without a position the click lands in the middle of the label.
        QTest::mouseClick(box.findChild<QLabel *>(link), Qt::LeftButton);

        QCOMPARE(FOpened.size(), 1);
        QCOMPARE(FOpened[0].toEncoded(), url);
        if (!subject.isNull())
            QCOMPARE(QUrlQuery(FOpened[0]).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), subject);
        // A successful launch stays silent and leaves the box open.
        QCOMPARE(FMessages, QStringList());
        QVERIFY(box.isVisible());
    }

    void failureToOpenIsReported_data()
    {
        QTest::addColumn<TLanguage>("language");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("message");
        QTest::newRow("mail, English") << TLanguage::English << "Email"
                                       << "failed to create e-mail";
        QTest::newRow("mail, Dutch") << TLanguage::Dutch << "Email"
                                     << "kan e-mail programma niet starten";
        QTest::newRow("web, English") << TLanguage::English << "Website"
                                      << "failed to launch web browser";
        QTest::newRow("web, Dutch") << TLanguage::Dutch << "Website"
                                    << "kan web-browser niet starten";
    }
    // The opener is called once and refuses; the box must then report it in the current language
    // and not try again.
    void failureToOpenIsReported()
    {
        QFETCH(TLanguage, language);
        QFETCH(QString, link);
        QFETCH(QString, message);
        FOpenSucceeds = false;
        const TLanguageGuard guard(language);
        TAboutBox box;
        box.open();

        QTest::mouseClick(box.findChild<QLabel *>(link), Qt::LeftButton);

        QCOMPARE(FOpened.size(), 1);
        QCOMPARE(FMessages, QStringList{message});
        // The message must belong to the About box itself, so that it opens over it and not over
        // some other window.
        QCOMPARE(FMessageParents, QList<QWidget *>{&box});
        QVERIFY(box.isVisible());
    }

    void onlyALeftClickOnTheLabelOpens()
    {
        TAboutBox box;
        box.open();
        QLabel *email = part(box, "Email");
        QTest::mouseClick(email, Qt::RightButton);
        QTest::mouseClick(part(box, "Copyright"), Qt::LeftButton);
        QTest::mousePress(email, Qt::LeftButton);
        // Pressed on the link but released 30 pixels above its top edge: dragging off before
        // letting go cancels the click, as on a button.
        QTest::mouseRelease(email, Qt::LeftButton, {}, QPoint(email->width() / 2, -30));
        QCOMPARE(FOpened, QList<QUrl>());
    }

    void closing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }
    void closing()
    {
        QFETCH(int, key);
        QFETCH(int, result);
        TAboutBox box;
        box.open();
        // Keyboard focus needs an active window, so the test waits for it before looking at the
        // focus.
        QVERIFY(QTest::qWaitForWindowActive(&box));
        QCOMPARE(box.focusWidget(), part<QPushButton>(box, "OKButton"));
        // The key goes to the focused OK button, yet Esc must still reject: the button leaves that
        // key alone and it passes up to the dialog.
        QTest::keyClick(box.focusWidget(), Qt::Key(key));
        QVERIFY(!box.isVisible());
        QCOMPARE(box.result(), result);

        // The same box is opened again to show that it survives closing. After the Esc row the
        // last result was Rejected, so Accepted here can only come from the button.
        box.open();
        QTest::mouseClick(part<QPushButton>(box, "OKButton"), Qt::LeftButton);
        QVERIFY(!box.isVisible());
        QCOMPARE(box.result(), int(QDialog::Accepted));
    }
};

// Supplies main with the application object that widgets need. The moc include below is required
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TstAboutBox)
#include "tst_about_box.moc"
