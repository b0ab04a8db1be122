#include "app/command_bar.h"

#include "app/bundled_icon.h"
#include "app/panel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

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

TCommandBar::TCommandBar(QMainWindow &window, QWidget *client, const TStoredSettings &options,
                         const std::vector<TMenuRow> &menus, const std::vector<TCommandRow> &commands)
    : QObject(&window)
    , FWindow(window)
    , FOptions(options)
    , FToolBar(new TPanel(client))
{
    FToolBar->setObjectName(QStringLiteral("ToolBar"));
    FToolBar->setFixedHeight(24);
    FToolBar->SetBevels(TPanel::TBevel::Raised, TPanel::TBevel::None, 1);
    FToolBar->SetColorRole(QPalette::Button);
    window.menuBar()->setObjectName(QStringLiteral("MainMenu"));

    // No captions here: the relabelling gives every one from the string table.
    for (const TMenuRow &row : menus) {
        QMenu *parent = row.Parent ? Menu(row.Parent) : nullptr;
        QMenu *menu = parent ? parent->addMenu(QString()) : window.menuBar()->addMenu(QString());
        menu->setObjectName(QString::fromLatin1(row.Name));
        if (row.Opened)
            connect(menu, &QMenu::aboutToShow, this, row.Opened);
        FMenus.emplace_back(menu, row.Caption);
    }
    FLanguages = new QActionGroup(this);
    for (const TCommandRow &row : commands) {
        QAction *action = Menu(row.Menu)->addAction(QString());
        action->setObjectName(QString::fromLatin1(row.Name));
        action->setShortcut(row.Shortcut);
        action->setCheckable(row.Check.Option || row.Check.Language.has_value());
        // The flags are a radio pair; the options are on or off on their own.
        if (row.Check.Language.has_value())
            FLanguages->addAction(action);
        connect(action, &QAction::triggered, this, row.Handler);
        QToolButton *button = row.Button.Name ? AddToolButton(row.Button) : nullptr;
        if (button) {
            action->setIcon(button->icon());
            action->setIconVisibleInMenu(false); // the menu shows no pictures
            button->setDefaultAction(action);
        }
        FCommands.push_back({action, button, row});
    }
}

QMenu *TCommandBar::Menu(const char *name) const
{
    for (auto [menu, caption] : FMenus) {
        if (menu->objectName() == QLatin1String(name))
            return menu;
    }
    return nullptr;
}

QAction *TCommandBar::Action(const char *name) const
{
    for (const TCommand &command : FCommands) {
        if (command.Action->objectName() == QLatin1String(name))
            return command.Action;
    }
    return nullptr;
}

QToolButton *TCommandBar::AddToolButton(const TButtonPlace &place)
{
    auto *button = new QToolButton(FToolBar);
    button->setObjectName(QString::fromLatin1(place.Name));
    button->setGeometry(place.Left, 2, place.Width, 20);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(place.PictureSize);
    // The doubled picture only for a doubled screen: each one is decoded at start-up.
    const QSize size = place.PictureSize;
    const QIcon bundled = qApp->devicePixelRatio() > 1 ? BundledIcon(place.Picture, {size, size * 2})
                                                       : BundledIcon(place.Picture, {size});
    button->setIcon(place.ThemeIcon && HasActionIconTheme()
                        ? QIcon::fromTheme(QString::fromLatin1(place.ThemeIcon), bundled)
                        : bundled);
    button->installEventFilter(this);
    return button;
}

void TCommandBar::Relabel()
{
    for (auto [menu, caption] : FMenus)
        menu->setTitle(GetText(caption));
    for (const TCommand &command : FCommands) {
        command.Action->setText(command.Row.Caption.Text());
        if (!command.Button)
            continue;
        // The tool buttons take their hints from their commands.
        command.Action->setToolTip(command.Row.Button.Hint.Text());
        command.Button->setAccessibleName(command.Button->toolTip());
    }
}

// The checked states of the commands, menu item and tool button alike.
void TCommandBar::Sync(TLanguage language)
{
    FToolBar->setVisible(FOptions.Toolbar);
    for (const TCommand &command : FCommands) {
        const TCheck &check = command.Row.Check;
        // Only the toolbar's buttons carry hints: without them the command is greyed.
        if (check.OnlyWithToolBar)
            command.Action->setEnabled(FOptions.Toolbar);
        if (check.Option)
            command.Action->setChecked(FOptions.*check.Option && (FOptions.Toolbar || !check.OnlyWithToolBar));
        else if (check.Language == language)
            command.Action->setChecked(true);
    }
}

void TCommandBar::ShowInformation(const char *menuName, const QStringList &lines)
{
    for (QAction *line : std::as_const(FInformation))
        delete line;
    FInformation.clear();
    if (lines.isEmpty())
        return;
    QMenu *menu = Menu(menuName);
    FInformation << menu->addSeparator();
    for (const QString &text : lines) {
        QAction *line = menu->addAction(text);
        line->setEnabled(false); // information, not a command
        FInformation << line;
    }
}

bool TCommandBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip && !FOptions.Hints)
        return true;
    return QObject::eventFilter(watched, event);
}
