#include "app/main_window.h"

#include "about/about_box.h"
#include "app/accessibility.h"
#include "app/command_bar.h"
#include "app/font_dialog.h"
#include "app/game_view.h"
#include "app/mic_keys.h"
#include "app/midi_keys.h"
#include "app/panel.h"
#include "app/settings_location.h"
#include "setting_dialog/setting_dialog.h"
#include "sound_dialog/sound_dialog.h"
#include "settings/game_settings.h"
#include "text/string_table.h"
#include "ui/relabel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {
// The first component: what every component needs is in place before it.
QWidget *CreateClient(QWidget *window)
{
    InstallAccessibility();
    auto *client = new QWidget(window);
    client->setObjectName(QStringLiteral("Client"));
    return client;
}
} // namespace

TMainWindow::TMainWindow(const QByteArray &settingsPath, TToneSink *tones, QWidget *parent)
    : QMainWindow(parent)
    , FClient(CreateClient(this))
    , FontDialog(new TFontDialog(this))
    , FState(settingsPath, FFrame, *FontDialog)
    , FCommands(new TCommandBar(*this, FClient, FState.Options(), MenuRows(), CommandRows()))
    , FView(new TGameView(tones, FScores, FClient))
    , FTones(tones)
{
    setObjectName(QStringLiteral("MainWindow"));
    auto *column = new QVBoxLayout(FClient);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(FCommands->ToolBar());
    column->addWidget(FView, 1);
    setCentralWidget(FClient);
    // Start is a push button of its own that gives the same command.
    connect(FView->StartButton(), &QPushButton::clicked, FCommands->Action("MnuGameStart"), &QAction::trigger);
    // The game says when its last game can be heard again: not before the first.
    QAction *hearAgain = FCommands->Action("MnuGameHearAgain");
    hearAgain->setEnabled(false);
    connect(FView, &TGameView::HearAgainEnabled, hearAgain, &QAction::setEnabled);
    // A keyboard plugged in or out while the list is open shows at once.
    connect(&FView->Midi(), &TMidiKeys::SourcesChanged, this, [this] {
        if (FCommands->Menu("MnuOptMidi")->isVisible())
            MnuOptMidiClick();
    });
    CreateMicrophoneReason();
    SyncToolButtons();

    FontDialog->setObjectName(QStringLiteral("FontDialog"));
    QFont initialFont(QStringLiteral("Arial"));
    initialFont.setPixelSize(13);
    FontDialog->SetFont(initialFont);
    connect(FontDialog, &TFontDialog::Apply, this, &TMainWindow::FontDialogApply);

    // Client size that gives the key panel its design size of 498 x 207,
    // measured with the captions the window shows.
    RelabelWindow(this);
    resize(498, menuBar()->sizeHint().height() + 24 + 32 + 207 + 40 + 26);
    FormCreate();

    // The dialogs come after the window, in this order, and live as long as it.
    FAboutBox = new TAboutBox(this);
    FSettingDialog = new TSettingDialog(this);
}

TMainWindow::~TMainWindow() = default;

TSequencer &TMainWindow::Game()
{
    return FView->Game();
}

void TMainWindow::LayoutKeys()
{
    FView->LayoutKeys();
}

void TMainWindow::FormCreate()
{
    setWindowIcon(QApplication::windowIcon());
    ApplyFont();
}

void TMainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Shown again, also when restored from a minimise.
    FInView = true;
    TellAttended();
    FFrame.UpdateMinimumSize();
    if (!FShown) {
        FShown = true;
        // The window manager's frame comes with no event of the widget's own.
        windowHandle()->installEventFilter(this);
        FormShow();
    }
}

void TMainWindow::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    // Hidden or minimised (a minimise comes as a hide too).
    FInView = false;
    TellAttended();
}

bool TMainWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked) {
        FBlocked = event->type() == QEvent::WindowBlocked;
        TellAttended();
    }
    return QMainWindow::event(event);
}

// Nobody plays on a window out of view or behind a modal box, so the sound
// output need not stay ready as long after the last note then.
void TMainWindow::TellAttended()
{
    FView->SetAttended(FInView && !FBlocked);
    // The microphone listens only to a window in view; behind a box it
    // still does, and the box keeps the keys from its notes.
    FView->Mic().SetAtHand(FInView && !isMinimized());
}

void TMainWindow::FormShow()
{
    Settings = DefaultSettings;
    SetCurrentLanguage(TLanguage::English);

    FScores.SetFolder(LocateScoresFolder(FState.Path()));
    FScores.RemoveStaleTemporaries(FState.Path());
    FState.Load();
    ApplyFont();
    SyncToolButtons();

    ApplyLanguage(CurrentLanguage());
    // Before the opening tune; a piano loads meanwhile, in the square voice.
    ApplySoundSettings(FTones, StoredSound(FState.Options()));

    FView->FirstShow(FState.Options().MidiInput);
    FView->Mic().SetEnabled(FState.Options().Microphone);
}

void TMainWindow::ApplyFont()
{
    // The menu and the status bar keep their own fonts.
    FClient->setFont(FontDialog->Font());
    QPalette palette = FClient->palette();
    const QColor color = FontDialog->QtColor(QApplication::palette());
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, color);
    FClient->setPalette(palette);
}

// The frame is known once the window manager has framed the window (on X11)
// or the decorations exist (on Wayland); either may come with a move, a
// resize or only with the window's exposure (see the event filter).
void TMainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    FFrame.FrameMayHaveChanged();
}

void TMainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FFrame.FrameMayHaveChanged();
}

bool TMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle()
        && (event->type() == QEvent::Expose || event->type() == QEvent::Move || event->type() == QEvent::Resize))
        FFrame.FrameMayHaveChanged();
    return QMainWindow::eventFilter(watched, event);
}

void TMainWindow::MnuGameStartClick()
{
    FView->Game().MnuGameStartClick();
}

void TMainWindow::MnuGameHearAgainClick()
{
    FView->Game().HearAgain();
}

void TMainWindow::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose)
        event->accept();
    else
        event->ignore();
}

void TMainWindow::FormCloseQuery(bool &canClose)
{
    FView->Game().ResetGame();
    FView->ClearPrompt();
    canClose = FState.Save(this);
}

void TMainWindow::CloseUnattended()
{
    FState.SetUnattended();
    // A dialog's own loop would keep the program waiting on it. Each hides at
    // once; its loop returns once we are back in the event loop, and only
    // then can the window close.
    for (int guard = 0; guard < 16; ++guard) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->hide();
    }
    QTimer::singleShot(0, this, [this] { close(); });
}
