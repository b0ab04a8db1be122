/*
 * Builds the fixed-layout About dialog once, then fills it separately, so the same controls can be
 * refreshed at any time. The constructor places the controls and fills them through FormShow,
 * which showEvent runs again whenever the program shows the box. Relabel holds the part that
 * depends on the language; FormShow calls it, and so does changeEvent when the language changes. A
 * click on either address builds a URL, hands it to the desktop and shows a message if that fails.
 */
#include "about/about_box.h"

#include "about/click_label.h"
#include "about/maker.h"
#include "about/url_opener.h"
#include "text/string_table.h"
#include "ui/dialog_form.h"
#include "ui/plain_message.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QUrlQuery>

namespace {

// Ends in a dash because Relabel appends the release date.
const QString Identification = QStringLiteral("Cantorel v1.1 - ");
const QString Target = QStringLiteral("Windows 95/NT");
const QString SubjectProduct = QStringLiteral("Cantorel v1.1");

// With pixelSize 0 the label keeps its inherited font, and bold is then ignored.
QLabel *CentredLine(QWidget *parent, const char *name, int top, int height, int pixelSize = 0,
                    bool bold = false)
{
    auto *label = Place<QLabel>(parent, name, 10, top, 260, height);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    if (pixelSize) {
        QFont font = label->font();
        font.setPixelSize(pixelSize);
        font.setBold(bold);
        label->setFont(font);
    }
    return label;
}

} // namespace

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent)
{
    SetupDialogForm(this, "AboutBox", QSize(298, 256));

    // A sunken box: lowered outside, raised inside.
    Panel = Place<QFrame>(this, "Panel", 8, 8, 281, 194);
    Panel->setFrameStyle(QFrame::Box | QFrame::Sunken);

    ProgTitle = CentredLine(Panel, "ProgTitle", 16, 22, 13, true);
    ProgIdn = CentredLine(Panel, "ProgIdn", 40, 22, 13);
    ProgIcon = Place<QLabel>(Panel, "ProgIcon", 124, 72, 32, 32);
    ProgIcon->setScaledContents(true);
    ProgTarget = CentredLine(Panel, "ProgTarget", 115, 13);
    Copyright = CentredLine(Panel, "Copyright", 136, 14);

    // Looping over the addresses of the members lets the body assign them as well as set them up.
    // The rows must not overlap: Email covers 154 to 168, Website 171 to 185, inside the panel's
    // height of 194.
    for (TClickLabel **link : {&Email, &Website}) {
        const bool isEmail = link == &Email;
        *link = Place<TClickLabel>(Panel, isEmail ? "Email" : "Website", 10, isEmail ? 154 : 171, 260, 14);
        (*link)->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        (*link)->setCursor(Qt::PointingHandCursor);
    }
    connect(Email, &TClickLabel::Clicked, this, &TAboutBox::EmailClick);
    connect(Website, &TClickLabel::Clicked, this, &TAboutBox::WebsiteClick);

    OKButton = Place<QPushButton>(this, "OKButton", 111, 217, 75, 25);
    OKButton->setText(QStringLiteral("OK"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    FormShow();
    OKButton->setFocus();
    // Pinned, so that showing centres on the screen rather than on the parent.
    move(0, 0);
}

// Runs repeatedly on the same controls, so each step must replace what is there and never add to
// it.
void TAboutBox::FormShow()
{
    Relabel();

    // Read afresh each time; the pixmap is requested at the screen's pixel ratio so that it stays
    // sharp when scaled.
    const QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        ProgIcon->clear();
    else
        ProgIcon->setPixmap(icon.pixmap(ProgIcon->size(), devicePixelRatio()));
    ProgTarget->setText(Target);
    Copyright->setText(QString::fromUtf8(MakerCopyright));
    Email->setText(QString::fromUtf8(MakerEmail));
    Website->setText(QString::fromUtf8(MakerWebsite));

    for (QLabel *link : {static_cast<QLabel *>(Email), static_cast<QLabel *>(Website)}) {
        QPalette palette = link->palette();
        palette.setColor(QPalette::WindowText, Qt::blue);
        link->setPalette(palette);
        QFont font = link->font();
        font.setUnderline(true);
        link->setFont(font);
    }
}

// The texts that change with the language.
void TAboutBox::Relabel()
{
    setWindowTitle(GetText(TText::AboutCaption));
    ProgIcon->setAccessibleName(GetText(TText::AppTitle));
    ProgIdn->setText(Identification + GetText(TText::ReleaseDate));
    ProgTitle->setText(GetText(TText::AppTitle));
}

QUrl TAboutBox::MailUrl()
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // Taken literally: a '%' in the address is a character, not an escape.
    url.setPath(QString::fromUtf8(MakerEmail), QUrl::DecodedMode);
    QUrlQuery query;
    // QUrlQuery writes the spaces as %20, which every mail program reads.
    query.addQueryItem(QStringLiteral("subject"), GetText(TText::MailSubject) + SubjectProduct);
    url.setQuery(query);
    return url;
}

QUrl TAboutBox::WebUrl()
{
    // Strict parsing makes a malformed address an invalid URL, which WebsiteClick reports, where
    // Qt's tolerant mode would try to correct it.
    return QUrl(QString::fromUtf8(MakerWebsite), QUrl::StrictMode);
}

// The validity test comes first, so an invalid URL never reaches OpenUrl; both failures give the
// same message.
void TAboutBox::EmailClick()
{
    const QUrl url = MailUrl();
    if (!url.isValid() || !OpenUrl(url))
        ShowPlainMessage(this, GetText(TText::MailFailed));
}

void TAboutBox::WebsiteClick()
{
    const QUrl url = WebUrl();
    if (!url.isValid() || !OpenUrl(url))
        ShowPlainMessage(this, GetText(TText::WebFailed));
}

void TAboutBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window;
    // returning here leaves the box where the user moved it.
    if (event->spontaneous())
        return;
    FormShow();
    CentreOnScreen(this);
}

void TAboutBox::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        Relabel();
}
