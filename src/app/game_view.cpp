#include "app/game_view.h"

#include "app/keyboard.h"
#include "app/mic_keys.h"
#include "app/midi_keys.h"
#include "app/panel.h"
#include "app/piano_key.h"
#include "app/settings_location.h"
#include "app/status_bar.h"
#include "identity/app_identity.h"
#include "scores/score_store.h"
#include "ui/plain_message.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {
template <class T>
T *Named(T *object, const char *name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}
} // namespace

TGameView::TGameView(TToneSink *tones, TScoreStore &scores, QWidget *parent)
    : QWidget(parent)
    , FOwnTones(tones, FOwnToneGate)
    , FTones(tones ? &FOwnTones : nullptr)
    , FScores(scores)
    , PnlPrompt(Named(new TPanel(this), "PnlPrompt"))
    , PnlKeys(new TKeyboard(this))
    , FMidi(new TMidiKeys(FTones, this))
    , FMic(new TMicKeys(FOwnToneGate, this))
    , PnlStart(Named(new TPanel(this), "PnlStart"))
    , BtnStart(Named(new QPushButton(PnlStart), "BtnStart"))
    , StatusBar(Named(new TStatusBar(this), "StatusBar"))
    , Timer(Named(new QTimer(this), "Timer"))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    PnlPrompt->setFixedHeight(32);
    PnlPrompt->SetBevels(TPanel::TBevel::Raised, TPanel::TBevel::Lowered, 2);
    PnlPrompt->SetColorRole(QPalette::Button);
    PnlPrompt->setAccessibleDescription(QStringLiteral("Prompt"));
    column->addWidget(PnlPrompt);

    connect(PnlKeys, &TKeyboard::KeyPressed, this, [this](std::uint8_t key) { FGame.KeyClick(key); });
    column->addWidget(PnlKeys, 1);
    // A MIDI note enters where the key's digit does.
    connect(FMidi, &TMidiKeys::KeyPlayed, this, [this](std::uint8_t key) { OutsideKeyPlayed(key, "MIDI notes"); });
    // So does a sung note, as the microphone hears it: no stamp, as it is
    // heard some tens of milliseconds after it was sung and sounds now.
    connect(FMic, &TMicKeys::KeyPlayed, this, [this](std::uint8_t key) { OutsideKeyPlayed(key, "sung notes"); });
    connect(FMic, &TMicKeys::StateChanged, this, [this] {
        FOwnTones.SetTelling(FMic->Listening());
        ShowListening();
    });

    PnlStart->setFixedHeight(40);
    PnlStart->SetColorRole(QPalette::Base);
    BtnStart->setGeometry(8, 4, 480, 27);
    BtnStart->setAutoDefault(true);
    PnlStart->installEventFilter(this); // the Start button spans its panel
    column->addWidget(PnlStart);

    column->addWidget(StatusBar);
    CreateAccelerators();

    Timer->setTimerType(Qt::PreciseTimer); // a coarse timer drifts by up to 5 % of a note
    Timer->setInterval(500);
    connect(Timer, &QTimer::timeout, this, &TGameView::TimerTimer);

    // Tab order: Start, then the keys; nothing else takes the focus.
    QWidget *previous = BtnStart;
    for (int i = 1; i <= 10; ++i) {
        setTabOrder(previous, PnlKeys->Key(i));
        previous = PnlKeys->Key(i);
    }
}

TGameView::~TGameView()
{
    delete FMic;
}

void TGameView::OutsideKeyPlayed(std::uint8_t key, const char *notes)
{
    // A dialog holds the window: its keys take no mouse and no digit then.
    if (QApplication::activeModalWidget())
        return;
    switch (FGame.AdmitFloodKey()) {
    case TAdmission::Taken:
        PnlKeys->PressKey(key);
        break;
    case TAdmission::FloodBegins:
        std::fprintf(stderr,
                     CANTOREL_LOG_PREFIX "%s come faster than the game plays them: with %zu keys waiting, "
                                         "notes are dropped until the game has caught up.\n",
                     notes, TSequencer::FloodLimit);
        break;
    case TAdmission::Refused:
        break;
    }
}

void TGameView::FirstShow(bool midiInput)
{
    PnlKeys->SetKeysReady();
    LayoutKeys();
    FMidi->SetEnabled(midiInput);

    BtnStart->setFocus();
    FGame.FirstShow(static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch()));
}

void TGameView::StretchStartButton()
{
    if (PnlKeys->KeysReady())
        BtnStart->resize(PnlStart->width() - 2 * BtnStart->x(), BtnStart->height());
}

void TGameView::LayoutKeys()
{
    StretchStartButton();
    PnlKeys->LayoutKeys(Settings.KeyCount, Settings.BlackKeys);
}

void TGameView::Relabel()
{
    SetStartAccelerator(GetText(TText::BtnStart));
    StatusBar->SetPanelText(TStatusPanel::NotesLabel, GetText(TText::StatusNotes));
    StatusBar->SetPanelText(TStatusPanel::ScoreLabel, GetText(TText::StatusScore));
    StatusBar->SetPanelText(TStatusPanel::BestScoreLabel, GetText(TText::StatusBestScore));

    PnlKeys->Relabel();
    ShowListening();

    // The prompt follows the phase, even while a tune plays.
    PnlPrompt->SetCaption(GetText(PromptText(FGame.Phase())));
}

void TGameView::ShowListening()
{
    // In the spacer after the numbers, as wide as it needs: a narrow window
    // cuts it at its edge as it does the other panels.
    QLabel *panel = StatusBar->Panel(TStatusPanel::Spacer);
    StatusBar->SetPanelText(TStatusPanel::Spacer, FMic->Listening() ? GetText(TText::MicListening) : QStringLiteral(" "));
    panel->resize(std::max(50, panel->sizeHint().width()), panel->height());
}

void TGameView::ClearPrompt()
{
    PnlPrompt->SetCaption(QString());
}

bool TGameView::eventFilter(QObject *watched, QEvent *event)
{
    // The layout resizes the key panel before the Start panel below it, so
    // the Start panel's own resize stretches the button: the key panel's
    // would still see the Start panel's old width.
    if (watched == PnlStart && event->type() == QEvent::Resize)
        StretchStartButton();
    return QWidget::eventFilter(watched, event);
}

void TGameView::TimerTimer()
{
    FTickSchedule.BeginTick();
    FGame.TimerTimer();
    FTickSchedule.EndTick();
}

// TSequencerHost

void TGameView::SetPrompt(TText text)
{
    PnlPrompt->SetCaption(GetText(text));
}

void TGameView::SetStatusCount(TStatusPanel panel, int count)
{
    // A count of nothing shows as an empty panel.
    StatusBar->SetPanelText(panel, count == 0 ? QString() : QString::number(count));
}

bool TGameView::KeyVisible(std::uint8_t key) const
{
    return key >= 1 && key <= 10 && PnlKeys->Key(key)->isVisible();
}

void TGameView::FocusKey(std::uint8_t key)
{
    PnlKeys->Key(key)->setFocus(Qt::OtherFocusReason);
    PnlKeys->update(); // an inactive window gets no focus events to repaint by
}

void TGameView::FocusStart()
{
    BtnStart->setFocus(Qt::OtherFocusReason);
    PnlKeys->update();
}

void TGameView::ClickKey(std::uint8_t key)
{
    if (key >= 1 && key <= 10)
        PnlKeys->Key(key)->click();
}

void TGameView::DisableTimer()
{
    Timer->stop();
}

void TGameView::EnableTimer(int intervalMs)
{
    Timer->start(FTickSchedule.Arm(TTickSchedule::Clock::now(), intervalMs));
}

void TGameView::ShowMessage(TText text)
{
    ShowPlainMessage(window(), GetText(text));
}

void TGameView::CloseWindow()
{
    window()->close();
}

void TGameView::GameEnded(const TGameEnd &game)
{
    // With nowhere to keep it (the start-up said so) it stays in memory.
    const TGameSettings &settings = game.Settings;
    FScores.RecordGame({LocalClockSeconds(QDateTime::currentDateTime()), settings.KeyCount, settings.Speed,
                        settings.FixedStart, settings.BlackKeys, game.Score, game.Restarts});
}

void TGameView::MarkDueKey(std::uint8_t key)
{
    Mark(key, TKeyMark::Due);
}

void TGameView::MarkWrongKey(std::uint8_t key)
{
    Mark(key, TKeyMark::Wrong);
}

void TGameView::Mark(std::uint8_t key, TKeyMark mark)
{
    // A key not on show has nothing to show it on, nor to tell a reader.
    if (KeyVisible(key))
        PnlKeys->Key(key)->SetMark(mark);
}

void TGameView::ClearMarks()
{
    PnlKeys->ClearMarks();
}

void TGameView::SetHearAgainEnabled(bool enabled)
{
    emit HearAgainEnabled(enabled);
}
