#pragma once

#include <QDialog>
#include <QUrl>
#include <cstdint>

class QFrame;
class QLabel;
class QPushButton;
class TClickLabel;

// The modal About dialog: product, release, target, the maker's lines, and
// the two addresses that open in the mail program and the browser.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // In the given language: 0 English, 1 Dutch.
    explicit TAboutBox(std::uint8_t language = 0, QWidget *parent = nullptr);

    // Filled alike when created and at every show, in its language then.
    void FormShow();
    // The language of its texts (0 English, 1 Dutch) from the next show on.
    void SetLanguage(std::uint8_t language) { FLanguage = language; }
    void EmailClick();
    void WebsiteClick();

    // What the two clicks hand to the desktop.
    static QUrl MailUrl(std::uint8_t language);
    static QUrl WebUrl();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::uint8_t FLanguage = 0;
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
