#pragma once

#include "settings/game_settings.h"

#include <QDialog>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollBar;
class TRadioGroup;

// The modal dialog in which the game settings are edited. It works on its own
// copy, FSettings: the caller fills it, runs the dialog and takes it back only
// when the result is Accepted. Every way of closing stores the controls into
// FSettings first, so after a Cancel it holds the abandoned edits.
class TSettingDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSettingDialog(QWidget *parent = nullptr);

    TGameSettings FSettings = DefaultSettings;

    // FSettings into the controls, and back.
    void ShowSettings();
    void ReadSettings();

    // At every show: the captions in the language then, and FSettings.
    void FormShow();
    void BtnDefaultClick();
    void ScrlSpeedChange();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void Relabel();

    QFrame *Bevel1;
    TRadioGroup *GrpKeyCount;
    QCheckBox *ChkFixedStart;
    QCheckBox *ChkPlayTunes;
    QCheckBox *ChkBlackKeys;
    QGroupBox *GrpSpeed;
    QScrollBar *ScrlSpeed;
    QLabel *LblSlow;
    QLabel *LblSpeed;
    QLabel *LblFast;
    QPushButton *BtnDefault;
    QPushButton *BtnCancel;
    QPushButton *BtnOK;
};
