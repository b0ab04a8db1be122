/*
 * Lets the player edit the instrument and keeps three copies of it: FSettings as the controls show
 * it, FHeard as last given to the sink, and FOpened as it was when the dialog was shown. A changed
 * control leads through SettingsChanged to ReadSettings and then Hear, which passes on the fields
 * that differ. FShowing blocks that path while ShowSettings fills the controls, and FTyping holds
 * back a file name still being typed. A timer asks the sink how the piano's load stands, and
 * closing the dialog settles which copy the sink keeps.
 */
#include "sound_dialog/sound_dialog.h"

#include "settings/native_path.h"
#include "sound/piano_loader.h"
#include "text/string_table.h"
#include "ui/dialog_form.h"

#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSlider>
#include <QTimer>

namespace {

// The note Try plays: the A above middle C, as long as a slow game's note.
constexpr std::uint16_t TryHz = 440;
constexpr int TryMs = 600;
constexpr int PollMs = 100;

// A caption as a screen reader says it: no accelerator, no closing colon.
QString Spoken(QString caption)
{
    caption.remove(QLatin1Char('&'));
    // The colon goes after the accelerator mark: "A file of &my own:" is spoken as "A file of my
    // own".
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption.trimmed();
}

} // namespace

TSoundDialog::TSoundDialog(TToneSink *tones, QWidget *parent)
    : QDialog(parent)
    , FTones(tones)
    , FPoll(new QTimer(this))
    , FTryNote(new QTimer(this))
{
    SetupDialogForm(this, "SoundDialog", QSize(340, 301));

    GrpVoice = Place<QGroupBox>(this, "GrpVoice", 8, 8, 160, 92);
    RbtVoiceSquare = Place<QRadioButton>(GrpVoice, "RbtVoiceSquare", 10, 20, 144, 18);
    RbtVoiceSoft = Place<QRadioButton>(GrpVoice, "RbtVoiceSoft", 10, 42, 144, 18);
    RbtVoicePiano = Place<QRadioButton>(GrpVoice, "RbtVoicePiano", 10, 64, 144, 18);

    GrpVolume = Place<QGroupBox>(this, "GrpVolume", 176, 8, 156, 92);
    TrbVolume = Place<QSlider>(GrpVolume, "TrbVolume", 10, 26, 136, 22, Qt::Horizontal);
    TrbVolume->setRange(0, 100);
    TrbVolume->setPageStep(10);
    TrbVolume->setFocusPolicy(Qt::StrongFocus);
    LblVolume = Place<QLabel>(GrpVolume, "LblVolume", 10, 54, 136, 16);
    LblVolume->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    GrpSoundFont = Place<QGroupBox>(this, "GrpSoundFont", 8, 106, 324, 98);
    RbtSoundFontDefault = Place<QRadioButton>(GrpSoundFont, "RbtSoundFontDefault", 10, 20, 304, 18);
    RbtSoundFontDefault->setToolTip(QString::fromLatin1(DefaultSoundFont));
    RbtSoundFontFile = Place<QRadioButton>(GrpSoundFont, "RbtSoundFontFile", 10, 42, 304, 18);
    EdtSoundFont = Place<QLineEdit>(GrpSoundFont, "EdtSoundFont", 28, 66, 200, 22);
    BtnSoundFontBrowse = Place<QPushButton>(GrpSoundFont, "BtnSoundFontBrowse", 234, 65, 80, 24);

    PrgPiano = Place<QProgressBar>(this, "PrgPiano", 8, 212, 324, 14);
    // Thousandths, as TPianoStatus counts them, so ShowPiano can set the value unconverted.
    PrgPiano->setRange(0, 1000);
    PrgPiano->setTextVisible(false);
    PrgPiano->hide();
    LblStatus = Place<QLabel>(this, "LblStatus", 8, 230, 324, 34);
    LblStatus->setWordWrap(true);
    LblStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LblStatus->setTextFormat(Qt::PlainText); // a file name is no markup

    BtnTry = Place<QPushButton>(this, "BtnTry", 8, 268, 90, 25);
    BtnCancel = Place<QPushButton>(this, "BtnCancel", 154, 268, 86, 25);
    BtnOK = Place<QPushButton>(this, "BtnOK", 246, 268, 86, 25);
    BtnOK->setDefault(true);

    for (QRadioButton *button : {RbtVoiceSquare, RbtVoiceSoft, RbtVoicePiano, RbtSoundFontDefault, RbtSoundFontFile})
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            // Picking another button toggles two of them, the old one off and the new one on; only
            // the second counts, so a choice is handled once.
            if (on)
                SettingsChanged();
        });
    // Heard while it is dragged: the sound side takes each value without a click.
    connect(TrbVolume, &QSlider::valueChanged, this, [this] {
        ShowVolume();
        SettingsChanged();
    });
    // A name half typed would be tried, and fail, at each key.
    connect(EdtSoundFont, &QLineEdit::textEdited, this, [this](const QString &text) {
        FOwnFile = QFile::encodeName(text);
        // Set before the radio button is checked, because checking it runs SettingsChanged at
        // once, and that must already know the name is unfinished. setText sends no textEdited, so
        // filling the edit from code never gets here.
        FTyping = true;
        if (!RbtSoundFontFile->isChecked())
            RbtSoundFontFile->setChecked(true);
    });
    connect(EdtSoundFont, &QLineEdit::editingFinished, this, [this] {
        // The signal can also come without any typing, for instance when the focus only passes
        // through the edit.
        if (!FTyping)
            return;
        FTyping = false;
        SettingsChanged();
    });
    connect(BtnSoundFontBrowse, &QPushButton::clicked, this, &TSoundDialog::BtnSoundFontBrowseClick);
    connect(BtnTry, &QPushButton::clicked, this, &TSoundDialog::BtnTryClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);

    FPoll->setInterval(PollMs);
    connect(FPoll, &QTimer::timeout, this, &TSoundDialog::ShowPiano);
    FTryNote->setSingleShot(true);
    // Qt's coarse timers may be off by 5 per cent, which is 30 ms on a note of 600.
    FTryNote->setTimerType(Qt::PreciseTimer);
    connect(FTryNote, &QTimer::timeout, this, [this] {
        if (FTones)
            FTones->StopTone();
    });

    // Needs every control to exist, since it labels them and ends in ShowPiano.
    Relabel();
    BtnOK->setFocus();
    move(0, 0);
}

void TSoundDialog::Relabel()
{
    setWindowTitle(GetText(TText::SoundCaption));
    GrpVoice->setTitle(GetText(TText::SoundVoice));
    RbtVoiceSquare->setText(GetText(TText::SoundSquare));
    RbtVoiceSoft->setText(GetText(TText::SoundSoft));
    RbtVoicePiano->setText(GetText(TText::SoundPiano));
    GrpVolume->setTitle(GetText(TText::SoundVolume));
    GrpSoundFont->setTitle(GetText(TText::SoundSoundFont));
    RbtSoundFontDefault->setText(GetText(TText::SoundFontDefault));
    RbtSoundFontFile->setText(GetText(TText::SoundFontOwn));
    BtnSoundFontBrowse->setText(GetText(TText::SoundFontBrowse));
    BtnTry->setText(GetText(TText::SoundTry));
    BtnCancel->setText(GetText(TText::SettingCancel));
    BtnOK->setText(GetText(TText::SettingOK));
    GrpVoice->setAccessibleName(Spoken(GetText(TText::SoundVoice)));
    TrbVolume->setAccessibleName(Spoken(GetText(TText::SoundVolume)));
    EdtSoundFont->setAccessibleName(Spoken(GetText(TText::SoundFontOwn)));
    PrgPiano->setAccessibleName(Spoken(GetText(TText::SoundPiano)));
    // The status line is made from translated text too, so it is composed again in the new
    // language.
    ShowPiano();
}

void TSoundDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        Relabel();
}

void TSoundDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising. Taking
    // FOpened anew then would leave Cancel with the edited settings to go back to.
    if (event->spontaneous())
        return;
    // The sink plays what the caller gave it, which is what it filled in.
    FOpened = FHeard = FSettings;
    FTyping = false;
    ShowSettings();
    ShowPiano();
    FPoll->start();
}

void TSoundDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    FPoll->stop();
}

void TSoundDialog::ShowSettings()
{
    // setChecked and setValue send the same signals as the player's own changes. Without the flag
    // the first of them would make ReadSettings overwrite FSettings from controls not yet filled
    // in.
    FShowing = true;
    const TVoiceKind voice = FSettings.Voice;
    (voice == TVoiceKind::Piano ? RbtVoicePiano : voice == TVoiceKind::Soft ? RbtVoiceSoft
                                                                            : RbtVoiceSquare)
        ->setChecked(true);
    TrbVolume->setValue(FSettings.Volume);
    // The bytes are kept beside the decoded text, so a name that does not survive decoding still
    // comes back unchanged unless the player edits it.
    FOwnFile = FSettings.SoundFont;
    EdtSoundFont->setText(QFile::decodeName(FOwnFile));
    (FOwnFile.isEmpty() ? RbtSoundFontDefault : RbtSoundFontFile)->setChecked(true);
    // The slider sends no valueChanged when it already stands at the value: a stored volume of 0
    // on a new slider would leave the label blank.
    ShowVolume();
    FShowing = false;
}

void TSoundDialog::ReadSettings()
{
    FSettings.Voice = RbtVoicePiano->isChecked()  ? TVoiceKind::Piano
                      : RbtVoiceSoft->isChecked() ? TVoiceKind::Soft
                                                  : TVoiceKind::Square;
    FSettings.Volume = TrbVolume->value();
    // The default yields an empty name but leaves FOwnFile alone, so switching back to the own
    // file finds it again.
    FSettings.SoundFont = RbtSoundFontFile->isChecked() ? FOwnFile : QByteArray();
}

void TSoundDialog::SettingsChanged()
{
    if (FShowing)
        return;
    ReadSettings();
    TSoundSettings heard = FSettings;
    // FSettings already has the half-typed name, while the sink keeps the file it had. The other
    // fields still go through, so a new volume is heard meanwhile.
    if (FTyping)
        heard.SoundFont = FHeard.SoundFont;
    Hear(heard);
}

// Only what changed: the piano that failed is tried again only when its
// voice or its file is chosen again, not at each step of the volume.
void TSoundDialog::Hear(const TSoundSettings &sound)
{
    if (FTones) {
        // Several fields can differ at once, as on a Cancel. The file goes before the voice, so
        // that a return to the piano starts with the right one.
        if (sound.SoundFont != FHeard.SoundFont)
            FTones->SetSoundFont(sound.SoundFont.toStdString());
        if (sound.Volume != FHeard.Volume)
            FTones->SetVolume(sound.Volume);
        if (sound.Voice != FHeard.Voice)
            FTones->SetVoice(sound.Voice);
    }
    // Must come before ShowPiano, which decides by FHeard.Voice whether the piano's state is shown
    // at all. It is updated without a sink as well.
    FHeard = sound;
    ShowPiano();
}

void TSoundDialog::ShowVolume()
{
    LblVolume->setText(QStringLiteral("%1 %").arg(TrbVolume->value()));
}

void TSoundDialog::ShowPiano()
{
    using TState = TPianoStatus::TState;
    const TPianoStatus piano = FTones ? FTones->VoiceStatus().Piano : TPianoStatus{};
    const bool chosen = FHeard.Voice == TVoiceKind::Piano;
    const bool loading = chosen && piano.State == TState::Loading;
    PrgPiano->setVisible(loading);
    PrgPiano->setValue(piano.Permille);
    // Stays empty for the other voices and for a piano with no load to report, which clears the
    // label. The failure text takes its two values in one arg call, so a "%2" inside a file name
    // is not mistaken for a place to fill.
    QString text;
    // Whole per cents by integer division: 437 thousandths shows as 43 %.
    if (loading)
        text = GetText(TText::SoundLoading).arg(piano.Permille / 10);
    else if (chosen && piano.State == TState::Ready)
        text = GetText(TText::SoundReady);
    else if (chosen && piano.State == TState::Failed)
        text = GetText(TText::SoundFailed)
                   .arg(DisplayPath(QByteArrayView(piano.SoundFont.data(), qsizetype(piano.SoundFont.size()))),
                        QString::fromLocal8Bit(piano.Reason));
    // This runs at every poll, usually with the same text, and the label is then left alone.
    if (LblStatus->text() != text)
        LblStatus->setText(text);
}

void TSoundDialog::BtnSoundFontBrowseClick()
{
    const QString start = FOwnFile.isEmpty() ? QFile::decodeName(QByteArray(DefaultSoundFont)) : QFile::decodeName(FOwnFile);
    const QString chosen = QFileDialog::getOpenFileName(this, GetText(TText::SoundFontChoose), start,
                                                        GetText(TText::SoundFontFilter));
    if (chosen.isEmpty())
        return;
    FOwnFile = QFile::encodeName(chosen);
    EdtSoundFont->setText(chosen);
    // An unfinished name has just been replaced by a complete one; were the flag still set,
    // SettingsChanged would keep the chosen file from the sink.
    FTyping = false;
    // Checking a button that is already checked sends no toggled signal, so the change is passed
    // on directly. In the other case the signal does it, and either way it happens once.
    if (RbtSoundFontFile->isChecked())
        SettingsChanged();
    else
        RbtSoundFontFile->setChecked(true);
}

void TSoundDialog::BtnTryClick()
{
    if (!FTones)
        return;
    FTones->StartTone(TryHz);
    // Starting a running timer begins its time again: a second press after 400 ms lets the tone
    // stop 1000 ms after the first, not in the middle of the second.
    FTryNote->start(TryMs);
}

// OK, Cancel, Esc and the close box all end here: the sink keeps what was
// chosen, or has again what it had before.
void TSoundDialog::done(int result)
{
    // Cleared first, so that an editingFinished sent as the closing dialog loses the focus cannot
    // hand the edited settings to the sink after a Cancel.
    FTyping = false;
    // Takes in a name whose typing was never finished, so OK keeps it. After a Cancel FSettings
    // holds the rejected choice, and only the sink is put back to FOpened.
    ReadSettings();
    Hear(result == Accepted ? FSettings : FOpened);
    QDialog::done(result);
}
