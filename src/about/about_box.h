#pragma once

#include <QDialog>
#include <QUrl>

class QFrame;
class QLabel;
class QPushButton;
class TClickLabel;

// The modal About dialog: product, release, target, the maker's lines, and
// the two addresses that open in the mail program and the browser.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    // Filled alike when created and at every show, in the language then.
    void FormShow();
    void EmailClick();
    void WebsiteClick();

    // What the two clicks hand to the desktop.
    static QUrl MailUrl();
    static QUrl WebUrl();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void Relabel();

    QFrame *Panel;
    QLabel *ProgTitle;
    QLabel *ProgIdn;
    QLabel *ProgIcon;
    QLabel *ProgTarget;
    QLabel *Copyright;
    TClickLabel *Email;
    TClickLabel *Website;
    QPushButton *OKButton;
};
