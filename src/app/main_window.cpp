#include "app/main_window.h"

#include "about/about_box.h"
#include "app/accessibility.h"
#include "app/font_dialog.h"
#include "app/keyboard.h"
#include "app/midi_keys.h"
#include "app/piano_key.h"
#include "app/status_bar.h"
#include "setting_dialog/setting_dialog.h"
#include "settings/game_settings.h"
#include "text/string_table.h"
#include "ui/plain_message.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialog>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>


TMainWindow::TMainWindow(TToneSink *tones, QWidget *parent)
    : QMainWindow(parent)
    , FTones(tones)
{
    Q_INIT_RESOURCE(cantorel); // the pictures are compiled into this static library
    InstallAccessibility();
    setObjectName(QStringLiteral("MainWindow"));
    FClient = new QWidget(this);
    FClient->setObjectName(QStringLiteral("Client"));
    auto *column = new QVBoxLayout(FClient);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    CreateToolBar(FClient);
    column->addWidget(ToolBar);

    PnlPrompt = new TPanel(FClient);
    PnlPrompt->setObjectName(QStringLiteral("PnlPrompt"));
    PnlPrompt->setFixedHeight(32);
    PnlPrompt->SetBevels(TPanel::Bevel::Raised, TPanel::Bevel::Lowered, 2);
    PnlPrompt->SetColorRole(QPalette::Button);
    PnlPrompt->setAccessibleDescription(QStringLiteral("Prompt"));
    column->addWidget(PnlPrompt);

    PnlKeys = new TKeyboard(FClient);
    connect(PnlKeys, &TKeyboard::KeyPressed, this, [this](std::uint8_t key) { FGame.KeyClick(key); });
    column->addWidget(PnlKeys, 1);
    // A MIDI note enters where the key's digit does.
    FMidi = new TMidiKeys(FTones, this);
    connect(FMidi, &TMidiKeys::KeyPlayed, this, [this](std::uint8_t key) {
        // A dialog holds the window: its keys take no mouse and no digit then.
        if (!QApplication::activeModalWidget())
            PnlKeys->PressKey(key);
    });

    PnlStart = new TPanel(FClient);
    PnlStart->setObjectName(QStringLiteral("PnlStart"));
    PnlStart->setFixedHeight(40);
    PnlStart->SetColorRole(QPalette::Base);
    BtnStart = new QPushButton(QStringLiteral("&Start"), PnlStart);
    BtnStart->setObjectName(QStringLiteral("BtnStart"));
    BtnStart->setGeometry(8, 4, 480, 27);
    BtnStart->setAutoDefault(true);
    PnlStart->installEventFilter(this); // the Start button spans its panel
    connect(BtnStart, &QPushButton::clicked, this, &TMainWindow::MnuGameStartClick);
    column->addWidget(PnlStart);

    StatusBar = new TStatusBar(FClient);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    column->addWidget(StatusBar);

    setCentralWidget(FClient);
    CreateMenu();
    CreateAccelerators();

    FontDialog = new TFontDialog(this);
    FontDialog->setObjectName(QStringLiteral("FontDialog"));
    QFont initialFont(QStringLiteral("Arial"));
    initialFont.setPixelSize(13);
    FontDialog->SetFont(initialFont);
    connect(FontDialog, &TFontDialog::Apply, this, &TMainWindow::FontDialogApply);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setTimerType(Qt::PreciseTimer); // a coarse timer drifts by up to 5 % of a note
    Timer->setInterval(500);
    connect(Timer, &QTimer::timeout, this, &TMainWindow::TimerFired);

    // Tab order: Start, then the keys; nothing else takes the focus.
    QWidget *previous = BtnStart;
    for (int i = 1; i <= 10; ++i) {
        setTabOrder(previous, PnlKeys->Key(i));
        previous = PnlKeys->Key(i);
    }

    // Client size that gives the key panel its design size of 498 x 207.
    resize(498, menuBar()->sizeHint().height() + 24 + 32 + 207 + 40 + 26);
    FormCreate();

    // The dialogs come after the window, in this order, and live as long as it.
    FAboutBox = new TAboutBox(this);
    FSettingDialog = new TSettingDialog(this);
}

TMainWindow::~TMainWindow() = default;

void TMainWindow::CreateToolBar(QWidget *client)
{
    ToolBar = new TPanel(client);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setFixedHeight(24);
    ToolBar->SetBevels(TPanel::Bevel::Raised, TPanel::Bevel::None, 1);
    ToolBar->SetColorRole(QPalette::Button);

    BtnExit = AddToolButton("BtnExit", 5, 20, "application-exit", ":/icons/exit.svg", QStringLiteral("Exit"));
    BtnHints = AddToolButton("BtnHints", 30, 20, "help-hint", ":/icons/hints.svg", QStringLiteral("Hints"));
    BtnFont = AddToolButton("BtnFont", 51, 20, "preferences-desktop-font", ":/icons/font.svg", QStringLiteral("Font"));
    BtnSetting = AddToolButton("BtnSetting", 71, 20, "preferences-system", ":/icons/settings.svg",
                               QStringLiteral("Settings"));
    BtnLangUS = AddToolButton("BtnLangUS", 95, 30, nullptr, ":/icons/flag-us.svg", QStringLiteral("English"));
    BtnLangNL = AddToolButton("BtnLangNL", 126, 30, nullptr, ":/icons/flag-nl.svg", QStringLiteral("Nederlands"));
    BtnHelp = AddToolButton("BtnHelp", 160, 20, "help-contents", ":/icons/rules.svg", QStringLiteral("Rules"));
    for (QToolButton *flag : {BtnLangUS, BtnLangNL})
        flag->setIconSize(QSize(24, 16));

    // Hints may be up or down on its own; the flags are a radio pair.
    BtnHints->setCheckable(true);
    BtnHints->setChecked(true);
    FLanguageButtons = new QButtonGroup(this);
    FLanguageButtons->setExclusive(true);
    for (QToolButton *flag : {BtnLangUS, BtnLangNL}) {
        flag->setCheckable(true);
        FLanguageButtons->addButton(flag);
    }
    BtnLangUS->setChecked(true);

    connect(BtnExit, &QToolButton::clicked, this, &TMainWindow::MnuGameExitClick);
    connect(BtnHints, &QToolButton::clicked, this, &TMainWindow::MnuOptHintsClick);
    connect(BtnFont, &QToolButton::clicked, this, &TMainWindow::MnuOptFontClick);
    connect(BtnSetting, &QToolButton::clicked, this, &TMainWindow::MnuOptSettingClick);
    connect(BtnLangUS, &QToolButton::clicked, this, &TMainWindow::MnuOptLangUSClick);
    connect(BtnLangNL, &QToolButton::clicked, this, &TMainWindow::MnuOptLangNLClick);
    connect(BtnHelp, &QToolButton::clicked, this, &TMainWindow::MnuHelpRulesClick);
}

namespace {
// Without a desktop icon theme Qt falls back to "hicolor", which holds
// application icons only: looking action icons up there finds nothing and
// costs start-up some milliseconds of directory walking.
bool HasActionIconTheme()
{
    const QString theme = QIcon::themeName();
    return !theme.isEmpty() && theme != QLatin1String("hicolor");
}
} // namespace

QToolButton *TMainWindow::AddToolButton(const char *name, int left, int width, const char *themeIcon,
                                        const char *fallback, const QString &hint)
{
    auto *button = new QToolButton(ToolBar);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, 2, width, 20);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(16, 16));
    const QIcon bundled(QString::fromLatin1(fallback));
    button->setIcon(themeIcon && HasActionIconTheme() ? QIcon::fromTheme(QString::fromLatin1(themeIcon), bundled)
                                                      : bundled);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->installEventFilter(this);
    return button;
}

void TMainWindow::CreateMenu()
{
    auto addAction = [this](QMenu *menu, const char *name, const QString &caption, void (TMainWindow::*handler)(),
                            const QKeySequence &shortcut = {}) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    QMenuBar *bar = menuBar();
    auto addMenu = [bar](QMenu *parent, const char *name, const QString &caption) {
        QMenu *menu = parent ? parent->addMenu(caption) : bar->addMenu(caption);
        menu->setObjectName(QString::fromLatin1(name));
        return menu;
    };
    bar->setObjectName(QStringLiteral("MainMenu"));

    MnuGame = addMenu(nullptr, "MnuGame", QStringLiteral("&Game"));
    MnuGameStart = addAction(MnuGame, "MnuGameStart", QStringLiteral("&Start"), &TMainWindow::MnuGameStartClick,
                             QKeySequence(Qt::Key_F2));
    MnuGameExit = addAction(MnuGame, "MnuGameExit", QStringLiteral("E&xit"), &TMainWindow::MnuGameExitClick,
                            QKeySequence(Qt::ALT | Qt::Key_X));

    MnuOptions = addMenu(nullptr, "MnuOptions", QStringLiteral("&Options"));
    connect(MnuOptions, &QMenu::aboutToShow, this, &TMainWindow::MnuOptionsClick);
    MnuOptToolBar = addAction(MnuOptions, "MnuOptToolBar", QStringLiteral("&ToolBar"), &TMainWindow::MnuOptToolBarClick);
    MnuOptHints = addAction(MnuOptions, "MnuOptHints", QStringLiteral("&Hints"), &TMainWindow::MnuOptHintsClick);
    MnuOptFont = addAction(MnuOptions, "MnuOptFont", QStringLiteral("&Font..."), &TMainWindow::MnuOptFontClick);
    MnuOptSetting = addAction(MnuOptions, "MnuOptSetting", QStringLiteral("Game &settings..."),
                              &TMainWindow::MnuOptSettingClick, QKeySequence(Qt::Key_F3));
    MnuOptMidi = addMenu(MnuOptions, "MnuOptMidi", QStringLiteral("&MIDI keyboard"));
    connect(MnuOptMidi, &QMenu::aboutToShow, this, &TMainWindow::MnuOptMidiClick);
    // A keyboard plugged in or out while the list is open shows at once.
    connect(FMidi, &TMidiKeys::SourcesChanged, this, [this] {
        if (MnuOptMidi->isVisible())
            MnuOptMidiClick();
    });
    MnuOptMidiInput = addAction(MnuOptMidi, "MnuOptMidiInput", QStringLiteral("&Play on MIDI keyboards"),
                                &TMainWindow::MnuOptMidiInputClick);
    MnuOptLanguage = addMenu(MnuOptions, "MnuOptLanguage", QStringLiteral("&Language"));
    connect(MnuOptLanguage, &QMenu::aboutToShow, this, &TMainWindow::MnuOptLanguageClick);
    MnuOptLangUS = addAction(MnuOptLanguage, "MnuOptLangUS", QStringLiteral("&English"), &TMainWindow::MnuOptLangUSClick);
    MnuOptLangNL = addAction(MnuOptLanguage, "MnuOptLangNL", QStringLiteral("&Nederlands"),
                             &TMainWindow::MnuOptLangNLClick);
    for (QAction *item : {MnuOptToolBar, MnuOptHints, MnuOptMidiInput, MnuOptLangUS, MnuOptLangNL})
        item->setCheckable(true);
    MnuOptLangUS->setChecked(true);

    MnuHelp = addMenu(nullptr, "MnuHelp", QStringLiteral("&Help"));
    MnuHelpRules = addAction(MnuHelp, "MnuHelpRules", QStringLiteral("&Rules"), &TMainWindow::MnuHelpRulesClick,
                             QKeySequence(Qt::Key_F1));
    MnuHelpAbout = addAction(MnuHelp, "MnuHelpAbout", QStringLiteral("&About"), &TMainWindow::MnuHelpAboutClick);
}

void TMainWindow::FormCreate()
{
    setWindowIcon(QApplication::windowIcon());
    ApplyFont();
}

void TMainWindow::UpdateMinimumSize()
{
    // The limit is on the outer size; Qt's is on the client area.
    const QMargins frame = FrameMargins();
    if (FrameKnown(frame))
        setMinimumSize(MinimumOuterSize.shrunkBy(frame));
}

void TMainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    UpdateMinimumSize();
    if (!FShown) {
        FShown = true;
        // The window manager's frame comes with no event of the widget's own.
        windowHandle()->installEventFilter(this);
        FormShow();
    }
}

void TMainWindow::FormShow()
{
    Settings = DefaultSettings;
    Language = 0;

    IniFileName = ComputeIniFileName();
    LoadSettings();

    ApplyLanguage(Language);

    PnlKeys->SetKeysReady();
    LayoutKeys();
    FMidi->SetEnabled(FMidiWanted);

    BtnStart->setFocus();
    FGame.FirstShow(static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch()));
}

QFont TMainWindow::WindowFont() const
{
    return FClient->font();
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
    FrameMayHaveChanged();
}

void TMainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FrameMayHaveChanged();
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
        FrameMayHaveChanged();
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

void TMainWindow::SetPrompt(const QString &text)
{
    PnlPrompt->SetCaption(text);
}

void TMainWindow::SetStatusPanel(TStatusPanel panel, const QString &text)
{
    StatusBar->SetPanelText(panel, text);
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

void TMainWindow::ShowMessage(const QString &text)
{
    ShowPlainMessage(this, text);
}

void TMainWindow::CloseWindow()
{
    close();
}
