#include "setting_dialog/setting_dialog.h"

#include "setting_dialog/radio_group.h"
#include "setting_dialog/spoken_caption.h"
#include "text/string_table.h"
#include "ui/dialog_form.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>

#include <algorithm>

TSettingDialog::TSettingDialog(QWidget *parent)
    : QDialog(parent)
{
    SetupDialogForm(this, "SettingDialog", QSize(305, 260));

    // Created first so it lies beneath everything else.
    Bevel1 = Place<QFrame>(this, "Bevel1", 8, 8, 289, 241);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);

    QStringList keyCounts;
    for (const char *item : {" &3", " &4", " &5", " &6", " &7", " &8", " &9", "1&0"})
        keyCounts << QLatin1String(item);
    GrpKeyCount = Place<TRadioGroup>(this, "GrpKeyCount", 16, 16, 95, 217, keyCounts);

    ChkFixedStart = Place<QCheckBox>(this, "ChkFixedStart", 124, 22, 162, 17);
    ChkPlayTunes = Place<QCheckBox>(this, "ChkPlayTunes", 124, 43, 162, 17);
    ChkBlackKeys = Place<QCheckBox>(this, "ChkBlackKeys", 124, 63, 162, 17);

    GrpSpeed = Place<QGroupBox>(this, "GrpSpeed", 120, 86, 166, 50);
    ScrlSpeed = Place<QScrollBar>(GrpSpeed, "ScrlSpeed", 7, 16, 152, 16, Qt::Horizontal);
    ScrlSpeed->setFocusPolicy(Qt::StrongFocus);
    ScrlSpeed->setPageStep(5);
    ScrlSpeed->setRange(1, 25);
    ScrlSpeed->setValue(12);
    ScrlSpeed->installEventFilter(this);
    LblSlow = Place<QLabel>(GrpSpeed, "LblSlow", 8, 33, 50, 14);
    LblSlow->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LblSpeed = Place<QLabel>(GrpSpeed, "LblSpeed", 61, 33, 45, 13);
    LblSpeed->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LblFast = Place<QLabel>(GrpSpeed, "LblFast", 110, 33, 50, 14);
    LblFast->setAlignment(Qt::AlignRight | Qt::AlignTop);

    BtnDefault = Place<QPushButton>(this, "BtnDefault", 122, 145, 162, 25);
    BtnCancel = Place<QPushButton>(this, "BtnCancel", 122, 175, 162, 25);
    BtnOK = Place<QPushButton>(this, "BtnOK", 122, 207, 162, 25);
    BtnOK->setDefault(true);

    QWidget *keyCountStop = GrpKeyCount->Item(0);
    const QList<QWidget *> tabOrder{BtnOK, BtnCancel, keyCountStop, ChkFixedStart, ScrlSpeed,
                                    BtnDefault, ChkPlayTunes, ChkBlackKeys};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    // The other items follow the first one, so whichever is checked sits at the group's place.
    for (int i = 1; i < GrpKeyCount->ItemCount(); ++i)
        setTabOrder(GrpKeyCount->Item(i - 1), GrpKeyCount->Item(i));
    setTabOrder(GrpKeyCount->Item(GrpKeyCount->ItemCount() - 1), ChkFixedStart);

    connect(ScrlSpeed, &QScrollBar::valueChanged, this, &TSettingDialog::ScrlSpeedChange);
    connect(BtnDefault, &QPushButton::clicked, this, &TSettingDialog::BtnDefaultClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);

    // Captions come at every show (FormShow) and at a language switch.
    // A focus set before the first show is where the dialog opens.
    BtnOK->setFocus();
    // Pinned, so that showing centres on the screen rather than on the parent.
    move(0, 0);
}

void TSettingDialog::ShowSettings()
{
    // The settings reader repairs stray counts; clamping here keeps the dialog
    // from ever handing back a count outside the game's range.
    const int keyCount = std::clamp<int>(FSettings.KeyCount, MinKeyCount, MaxKeyCount);
    GrpKeyCount->SetItemIndex(keyCount - MinKeyCount);
    ChkFixedStart->setChecked(FSettings.FixedStart);
    ChkPlayTunes->setChecked(FSettings.PlayTunes);
    ChkBlackKeys->setChecked(FSettings.BlackKeys);
    // 25 stays out of reach although the bar was designed with it.
    ScrlSpeed->setRange(MinSpeed, MaxSpeed);
    ScrlSpeed->setValue(FSettings.Speed);
    // Not left to the change signal: a value that leaves the bar where it
    // was, clamped or not, emits nothing.
    ScrlSpeedChange();
}

void TSettingDialog::ReadSettings()
{
    const int index = GrpKeyCount->ItemIndex();
    FSettings.KeyCount = std::uint8_t(std::clamp(index, 0, MaxKeyCount - MinKeyCount) + MinKeyCount);
    FSettings.FixedStart = ChkFixedStart->isChecked();
    FSettings.PlayTunes = ChkPlayTunes->isChecked();
    FSettings.BlackKeys = ChkBlackKeys->isChecked();
    FSettings.Speed = std::uint8_t(ScrlSpeed->value());
}

void TSettingDialog::FormShow()
{
    Relabel();
    ShowSettings();
}

void TSettingDialog::Relabel()
{
    setWindowTitle(GetText(TText::SettingCaption));
    GrpKeyCount->setTitle(GetText(TText::SettingKeyCount));
    ChkFixedStart->setText(GetText(TText::SettingFixedStart));
    ChkPlayTunes->setText(GetText(TText::SettingPlayTunes));
    ChkBlackKeys->setText(GetText(TText::SettingBlackKeys));
    GrpSpeed->setTitle(GetText(TText::SettingSpeed));
    LblSlow->setText(GetText(TText::SettingSlow));
    LblFast->setText(GetText(TText::SettingFast));
    BtnDefault->setText(GetText(TText::SettingDefault));
    BtnCancel->setText(GetText(TText::SettingCancel));
    BtnOK->setText(GetText(TText::SettingOK));
    GrpKeyCount->setAccessibleName(SpokenCaption(GetText(TText::SettingKeyCount)));
    ScrlSpeed->setAccessibleName(SpokenCaption(GetText(TText::SettingSpeed)));
    LblSpeed->setAccessibleName(SpokenCaption(GetText(TText::SettingSpeed)));
}

void TSettingDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        Relabel();
}

void TSettingDialog::BtnDefaultClick()
{
    FSettings = DefaultSettings;
    ShowSettings();
}

void TSettingDialog::ScrlSpeedChange()
{
    LblSpeed->setText(QString::number(ScrlSpeed->value()));
}

// OK, Cancel, Esc and the close box all end here.
void TSettingDialog::done(int result)
{
    ReadSettings();
    QDialog::done(result);
}

// Qt's horizontal scroll bar takes Right as a step back. The bar's keys
// follow the thumb instead: left and up go slower, right and down faster,
// Page Up and Page Down a large step either way.
bool TSettingDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ScrlSpeed || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto action = QAbstractSlider::SliderNoAction;
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        action = QAbstractSlider::SliderSingleStepSub;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        action = QAbstractSlider::SliderSingleStepAdd;
        break;
    case Qt::Key_PageUp:
        action = QAbstractSlider::SliderPageStepSub;
        break;
    case Qt::Key_PageDown:
        action = QAbstractSlider::SliderPageStepAdd;
        break;
    default:
        return QDialog::eventFilter(watched, event);
    }
    ScrlSpeed->triggerAction(action);
    return true;
}

void TSettingDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    FormShow();
    CentreOnScreen(this);
}
