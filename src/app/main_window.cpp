#include "app/main_window.h"

#include "about/about_box.h"
#include "identity/app_identity.h"
#include "app/accessibility.h"
#include "app/bundled_icon.h"
#include "app/font_dialog.h"
#include "app/keyboard.h"
#include "app/midi_keys.h"
#include "app/piano_key.h"
#include "app/status_bar.h"
#include "setting_dialog/setting_dialog.h"
#include "settings/game_settings.h"
#include "text/string_table.h"
#include "ui/plain_message.h"
#include "ui/relabel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialog>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>


namespace {
template <class T>
T *Named(T *object, const char *name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// Without a desktop icon theme Qt falls back to "hicolor", which holds
// application icons only: looking action icons up there finds nothing and
// costs start-up some milliseconds of directory walking.
bool HasActionIconTheme()
{
    const QString theme = QIcon::themeName();
    return !theme.isEmpty() && theme != QLatin1String("hicolor");
}
} // namespace

TMainWindow::TMainWindow(const QByteArray &settingsPath, TToneSink *tones, QWidget *parent)
    : QMainWindow(parent)
    , FTones(tones)
    , FClient(CreateClient(this))
    , ToolBar(Named(new TPanel(FClient), "ToolBar"))
    , BtnExit(AddToolButton("BtnExit", 5, 20, "application-exit", "exit"))
    , BtnHints(AddToolButton("BtnHints", 30, 20, "help-hint", "hints"))
    , BtnFont(AddToolButton("BtnFont", 51, 20, "preferences-desktop-font", "font"))
    , BtnSetting(AddToolButton("BtnSetting", 71, 20, "preferences-system", "settings"))
    , BtnLangUS(AddToolButton("BtnLangUS", 95, 30, nullptr, "flag-us", QSize(24, 16)))
    , BtnLangNL(AddToolButton("BtnLangNL", 126, 30, nullptr, "flag-nl", QSize(24, 16)))
    , BtnHelp(AddToolButton("BtnHelp", 160, 20, "help-contents", "rules"))
    , PnlPrompt(Named(new TPanel(FClient), "PnlPrompt"))
    , PnlKeys(new TKeyboard(FClient))
    , FMidi(new TMidiKeys(FTones, this))
    , PnlStart(Named(new TPanel(FClient), "PnlStart"))
    , BtnStart(Named(new QPushButton(PnlStart), "BtnStart"))
    , StatusBar(Named(new TStatusBar(FClient), "StatusBar"))
    // No captions here: the relabelling gives every one from the string table.
    , MnuGame(AddMenu(nullptr, "MnuGame"))
    , MnuGameStart(AddCommand(MnuGame, "MnuGameStart", &TMainWindow::MnuGameStartClick, QKeySequence(Qt::Key_F2)))
    , MnuGameHighScores(AddCommand(MnuGame, "MnuGameHighScores", &TMainWindow::MnuGameHighScoresClick,
                                   QKeySequence(Qt::Key_F4)))
    , MnuGameExit(
          AddCommand(MnuGame, "MnuGameExit", &TMainWindow::MnuGameExitClick, QKeySequence(Qt::ALT | Qt::Key_X)))
    , MnuOptions(AddMenu(nullptr, "MnuOptions"))
    , MnuOptToolBar(AddCommand(MnuOptions, "MnuOptToolBar", &TMainWindow::MnuOptToolBarClick))
    , MnuOptHints(AddCommand(MnuOptions, "MnuOptHints", &TMainWindow::MnuOptHintsClick))
    , MnuOptFont(AddCommand(MnuOptions, "MnuOptFont", &TMainWindow::MnuOptFontClick))
    , MnuOptSetting(
          AddCommand(MnuOptions, "MnuOptSetting", &TMainWindow::MnuOptSettingClick, QKeySequence(Qt::Key_F3)))
    , MnuOptMidi(AddMenu(MnuOptions, "MnuOptMidi"))
    , MnuOptMidiInput(AddCommand(MnuOptMidi, "MnuOptMidiInput", &TMainWindow::MnuOptMidiInputClick))
    , MnuOptLanguage(AddMenu(MnuOptions, "MnuOptLanguage"))
    , MnuOptLangUS(AddCommand(MnuOptLanguage, "MnuOptLangUS", &TMainWindow::MnuOptLangUSClick))
    , MnuOptLangNL(AddCommand(MnuOptLanguage, "MnuOptLangNL", &TMainWindow::MnuOptLangNLClick))
    , MnuHelp(AddMenu(nullptr, "MnuHelp"))
    , MnuHelpRules(AddCommand(MnuHelp, "MnuHelpRules", &TMainWindow::MnuHelpRulesClick, QKeySequence(Qt::Key_F1)))
    , MnuHelpAbout(AddCommand(MnuHelp, "MnuHelpAbout", &TMainWindow::MnuHelpAboutClick))
    , FLanguages(new QActionGroup(this))
    , FontDialog(Named(new TFontDialog(this), "FontDialog"))
    , Timer(Named(new QTimer(this), "Timer"))
    , FSettingsPath(settingsPath)
{
    setObjectName(QStringLiteral("MainWindow"));
    auto *column = new QVBoxLayout(FClient);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    SetUpToolBar();
    column->addWidget(ToolBar);

    PnlPrompt->setFixedHeight(32);
    PnlPrompt->SetBevels(TPanel::TBevel::Raised, TPanel::TBevel::Lowered, 2);
    PnlPrompt->SetColorRole(QPalette::Button);
    PnlPrompt->setAccessibleDescription(QStringLiteral("Prompt"));
    column->addWidget(PnlPrompt);

    connect(PnlKeys, &TKeyboard::KeyPressed, this, [this](std::uint8_t key) { FGame.KeyClick(key); });
    column->addWidget(PnlKeys, 1);
    // A MIDI note enters where the key's digit does.
    connect(FMidi, &TMidiKeys::KeyPlayed, this, [this](std::uint8_t key) {
        // A dialog holds the window: its keys take no mouse and no digit then.
        if (QApplication::activeModalWidget())
            return;
        switch (FGame.AdmitFloodKey()) {
        case TAdmission::Taken:
            PnlKeys->PressKey(key);
            break;
        case TAdmission::FloodBegins:
            std::fprintf(stderr,
                         CANTOREL_LOG_PREFIX "MIDI notes come faster than the game plays them: with %zu keys waiting, "
                                             "notes are dropped until the game has caught up.\n",
                         TSequencer::FloodLimit);
            break;
        case TAdmission::Refused:
            break;
        }
    });

    PnlStart->setFixedHeight(40);
    PnlStart->SetColorRole(QPalette::Base);
    BtnStart->setGeometry(8, 4, 480, 27);
    BtnStart->setAutoDefault(true);
    PnlStart->installEventFilter(this); // the Start button spans its panel
    column->addWidget(PnlStart);

    column->addWidget(StatusBar);

    setCentralWidget(FClient);
    SetUpMenu();
    // The toolbar's buttons show the commands' actions; Start is a push
    // button of its own that gives the same command.
    const std::pair<QToolButton *, QAction *> commands[] = {
        {BtnExit, MnuGameExit}, {BtnHints, MnuOptHints}, {BtnFont, MnuOptFont}, {BtnSetting, MnuOptSetting}, {BtnLangUS, MnuOptLangUS}, {BtnLangNL, MnuOptLangNL}, {BtnHelp, MnuHelpRules}};
    for (auto [button, command] : commands) {
        command->setIcon(button->icon());
        command->setIconVisibleInMenu(false); // the menu shows no pictures
        button->setDefaultAction(command);
    }
    connect(BtnStart, &QPushButton::clicked, MnuGameStart, &QAction::trigger);
    CreateAccelerators();

    QFont initialFont(QStringLiteral("Arial"));
    initialFont.setPixelSize(13);
    FontDialog->SetFont(initialFont);
    connect(FontDialog, &TFontDialog::Apply, this, &TMainWindow::FontDialogApply);

    Timer->setTimerType(Qt::PreciseTimer); // a coarse timer drifts by up to 5 % of a note
    Timer->setInterval(500);
    connect(Timer, &QTimer::timeout, this, &TMainWindow::TimerFired);

    // Tab order: Start, then the keys; nothing else takes the focus.
    QWidget *previous = BtnStart;
    for (int i = 1; i <= 10; ++i) {
        setTabOrder(previous, PnlKeys->Key(i));
        previous = PnlKeys->Key(i);
    }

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

// The first component: what every component needs is in place before it.
QWidget *TMainWindow::CreateClient(QWidget *window)
{
    InstallAccessibility();
    return Named(new QWidget(window), "Client");
}

void TMainWindow::SetUpToolBar()
{
    ToolBar->setFixedHeight(24);
    ToolBar->SetBevels(TPanel::TBevel::Raised, TPanel::TBevel::None, 1);
    ToolBar->SetColorRole(QPalette::Button);
    for (QToolButton *flag : {BtnLangUS, BtnLangNL})
        flag->setIconSize(QSize(24, 16));
}

QToolButton *TMainWindow::AddToolButton(const char *name, int left, int width, const char *themeIcon,
                                        const char *picture, QSize pictureSize)
{
    auto *button = Named(new QToolButton(ToolBar), name);
    button->setGeometry(left, 2, width, 20);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(16, 16));
    // The doubled picture only for a doubled screen: each one is decoded at start-up.
    const QIcon bundled = qApp->devicePixelRatio() > 1 ? BundledIcon(picture, {pictureSize, pictureSize * 2})
                                                       : BundledIcon(picture, {pictureSize});
    button->setIcon(themeIcon && HasActionIconTheme() ? QIcon::fromTheme(QString::fromLatin1(themeIcon), bundled)
                                                      : bundled);
    button->installEventFilter(this);
    return button;
}

QMenu *TMainWindow::AddMenu(QMenu *parent, const char *name)
{
    return Named(parent ? parent->addMenu(QString()) : menuBar()->addMenu(QString()), name);
}

QAction *TMainWindow::AddCommand(QMenu *menu, const char *name, void (TMainWindow::*handler)(),
                                 const QKeySequence &shortcut)
{
    QAction *action = Named(menu->addAction(QString()), name);
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, handler);
    return action;
}

void TMainWindow::SetUpMenu()
{
    menuBar()->setObjectName(QStringLiteral("MainMenu"));
    connect(MnuOptions, &QMenu::aboutToShow, this, &TMainWindow::MnuOptionsClick);
    connect(MnuOptMidi, &QMenu::aboutToShow, this, &TMainWindow::MnuOptMidiClick);
    // A keyboard plugged in or out while the list is open shows at once.
    connect(FMidi, &TMidiKeys::SourcesChanged, this, [this] {
        if (MnuOptMidi->isVisible())
            MnuOptMidiClick();
    });
    connect(MnuOptLanguage, &QMenu::aboutToShow, this, &TMainWindow::MnuOptLanguageClick);
    for (QAction *item : {MnuOptToolBar, MnuOptHints, MnuOptMidiInput, MnuOptLangUS, MnuOptLangNL})
        item->setCheckable(true);
    // The flags are a radio pair; Hints may be on or off on its own.
    FLanguages->addAction(MnuOptLangUS);
    FLanguages->addAction(MnuOptLangNL);
    SyncToolButtons();
}

void TMainWindow::StretchStartButton()
{
    if (PnlKeys->KeysReady())
        BtnStart->resize(PnlStart->width() - 2 * BtnStart->x(), BtnStart->height());
}

void TMainWindow::LayoutKeys()
{
    StretchStartButton();
    PnlKeys->LayoutKeys(Settings.KeyCount, Settings.BlackKeys);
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
    FTones.SetAttended(FInView && !FBlocked);
}

void TMainWindow::FormShow()
{
    Settings = DefaultSettings;
    SetCurrentLanguage(TLanguage::English);

    LocateScores();
    LoadSettings();

    ApplyLanguage(CurrentLanguage());

    PnlKeys->SetKeysReady();
    LayoutKeys();
    FMidi->SetEnabled(FMidiWanted);

    BtnStart->setFocus();
    FGame.FirstShow(static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch()));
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
    // The layout resizes the key panel before the Start panel below it, so
    // the Start panel's own resize stretches the button: the key panel's
    // would still see the Start panel's old width.
    if (watched == PnlStart && event->type() == QEvent::Resize)
        StretchStartButton();
    else if (watched == windowHandle()
             && (event->type() == QEvent::Expose || event->type() == QEvent::Move || event->type() == QEvent::Resize))
        FFrame.FrameMayHaveChanged();
    else if (event->type() == QEvent::ToolTip && !FShowHint)
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void TMainWindow::TimerTimer()
{
    FGame.TimerTimer();
}

void TMainWindow::TimerFired()
{
    FTickSchedule.BeginTick();
    TimerTimer();
    FTickSchedule.EndTick();
}

void TMainWindow::MnuGameStartClick()
{
    FGame.MnuGameStartClick();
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

void TMainWindow::CloseUnattended()
{
    FUnattended = true;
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

// TSequencerHost

void TMainWindow::SetPrompt(TText text)
{
    PnlPrompt->SetCaption(GetText(text));
}

void TMainWindow::SetStatusCount(TStatusPanel panel, int count)
{
    // A count of nothing shows as an empty panel.
    StatusBar->SetPanelText(panel, count == 0 ? QString() : QString::number(count));
}

bool TMainWindow::KeyVisible(std::uint8_t key) const
{
    return key >= 1 && key <= 10 && PnlKeys->Key(key)->isVisible();
}

void TMainWindow::FocusKey(std::uint8_t key)
{
    PnlKeys->Key(key)->setFocus(Qt::OtherFocusReason);
    PnlKeys->update(); // an inactive window gets no focus events to repaint by
}

void TMainWindow::FocusStart()
{
    BtnStart->setFocus(Qt::OtherFocusReason);
    PnlKeys->update();
}

void TMainWindow::ClickKey(std::uint8_t key)
{
    if (key >= 1 && key <= 10)
        PnlKeys->Key(key)->click();
}

void TMainWindow::DisableTimer()
{
    Timer->stop();
}

void TMainWindow::EnableTimer(int intervalMs)
{
    Timer->start(FTickSchedule.Arm(TTickSchedule::Clock::now(), intervalMs));
}

void TMainWindow::ShowMessage(TText text)
{
    ShowPlainMessage(this, GetText(text));
}

void TMainWindow::CloseWindow()
{
    close();
}
