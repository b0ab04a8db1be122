#pragma once

#include "sound_dialog/sound_settings.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;
class TToneSink;

// The modal dialog in which the instrument is chosen. It works on its own
// copy, FSettings, which the caller fills before and takes back after an
// Accepted run. Every change is heard at once: the dialog gives it to the
// tone sink as it is made (a typed SoundFont once the typing is done), so
// that Try, the piano's loading and a volume being dragged sound as they
// will; a Cancel gives the sink back what it had when the dialog opened.
class TSoundDialog : public QDialog {
    Q_OBJECT
public:
    // The sink is not owned; none: nothing sounds.
    explicit TSoundDialog(TToneSink *tones, QWidget *parent = nullptr);

    TSoundSettings FSettings;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void Relabel();
    void ShowSettings();
    void ReadSettings();
    void SettingsChanged();                 // from the controls to FSettings and the sink
    void Hear(const TSoundSettings &sound); // gives the sink what differs from FHeard
    void ShowVolume();
    void ShowPiano(); // how the piano's load stands
    void BtnSoundFontBrowseClick();
    void BtnTryClick();

    TToneSink *const FTones;
    TSoundSettings FOpened; // for a Cancel
    TSoundSettings FHeard;  // what the sink has
    QByteArray FOwnFile;    // the edit's file as the system's bytes
    bool FShowing = false;  // the controls are being set, not changed by the player
    bool FTyping = false;   // a file name is being typed: not tried until it is done

    QGroupBox *GrpVoice;
    QRadioButton *RbtVoiceSquare;
    QRadioButton *RbtVoiceSoft;
    QRadioButton *RbtVoicePiano;
    QGroupBox *GrpVolume;
    QSlider *TrbVolume;
    QLabel *LblVolume;
    QGroupBox *GrpSoundFont;
    QRadioButton *RbtSoundFontDefault;
    QRadioButton *RbtSoundFontFile;
    QLineEdit *EdtSoundFont;
    QPushButton *BtnSoundFontBrowse;
    QProgressBar *PrgPiano;
    QLabel *LblStatus;
    QPushButton *BtnTry;
    QPushButton *BtnCancel;
    QPushButton *BtnOK;
    QTimer *const FPoll;    // the piano's progress while the dialog is open
    QTimer *const FTryNote; // ends the note Try plays
};
