#pragma once

#include "settings/settings_file.h"
#include "text/string_table.h"

#include <QKeySequence>
#include <QObject>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QToolButton;
class TPanel;

// A caption or hint: a row of the string table, or a name that is the same
// in every language (the languages' own names).
struct TLabel {
    TLabel(TText id = TText::AppTitle)
        : Id(id)
    {
    }
    TLabel(const char *own)
        : Own(own)
    {
    }

    TText Id = TText::AppTitle;
    const char *Own = nullptr;

    QString Text() const { return Own ? QString::fromLatin1(Own) : GetText(Id); }
};

// A tool button that gives a command: where it sits on the toolbar, its
// picture and its hint.
struct TButtonPlace {
    const char *Name = nullptr; // none when null
    int Left = 0;
    int Width = 20;
    const char *ThemeIcon = nullptr; // the desktop theme's picture, where there is one
    const char *Picture = nullptr;   // the bundled one
    QSize PictureSize{16, 16};
    TLabel Hint;
};

// What a command's check mark shows: a saved option, or the language it
// switches to. A command with neither is not checkable.
struct TCheck {
    bool TStoredSettings::*Option = nullptr;
    std::optional<TLanguage> Language;
    bool OnlyWithToolBar = false; // greyed and unchecked while the toolbar is hidden

    static TCheck Saved(bool TStoredSettings::*option, bool onlyWithToolBar = false) { return {option, std::nullopt, onlyWithToolBar}; }
    static TCheck Switches(TLanguage language) { return {nullptr, language, false}; }
};

struct TMenuRow {
    const char *Name;
    const char *Parent; // the menu bar when null
    TText Caption;
    std::function<void()> Opened; // as the menu opens; may be empty
};

struct TCommandRow {
    const char *Name;
    const char *Menu;
    TLabel Caption;
    QKeySequence Shortcut;
    TButtonPlace Button;
    TCheck Check;
    std::function<void()> Handler;
};

// The window's menus, their commands and the toolbar's buttons, made from
// one table. A tool button shows its command's action, so the two share
// caption, hint, check mark and handler. Every component carries its row's
// name as its object name.
class TCommandBar : public QObject {
    Q_OBJECT
public:
    // The toolbar goes on `client`, the menus on the window's menu bar.
    // `options` are the saved options the check marks show.
    TCommandBar(QMainWindow &window, QWidget *client, const TStoredSettings &options,
                const std::vector<TMenuRow> &menus, const std::vector<TCommandRow> &commands);

    TPanel *ToolBar() const { return FToolBar; }
    QMenu *Menu(const char *name) const;
    QAction *Action(const char *name) const;

    // Captions and hints in the current language.
    void Relabel();
    // The check marks and the toolbar's visibility after the options or the
    // language changed.
    void Sync(TLanguage language);
    // Greyed lines of information at the end of a menu, replacing the last ones.
    void ShowInformation(const char *menu, const QStringList &lines);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TCommand {
        QAction *Action;
        QToolButton *Button;
        TCommandRow Row;
    };

    QToolButton *AddToolButton(const TButtonPlace &place);

    QMainWindow &FWindow;
    const TStoredSettings &FOptions;
    TPanel *const FToolBar;
    std::vector<std::pair<QMenu *, TText>> FMenus;
    std::vector<TCommand> FCommands;
    QActionGroup *FLanguages = nullptr; // English and Dutch, one checked
    QList<QAction *> FInformation;
};
