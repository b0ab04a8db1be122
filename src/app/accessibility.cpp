#include "app/accessibility.h"

#include "app/panel.h"
#include "app/status_bar.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QToolButton>

namespace {
// A panel with a caption is a line of text (the prompt); one without is a
// plain container (the toolbar, the key panel, the black keys).
class TPanelAccessible : public QAccessibleWidget {
public:
    explicit TPanelAccessible(TPanel *panel)
        : QAccessibleWidget(panel)
    {
    }

    QAccessible::Role role() const override
    {
        return static_cast<const TPanel *>(widget())->Caption().isEmpty() ? QAccessible::Pane
                                                                          : QAccessible::StaticText;
    }
};

// Qt's own accessible for a two-state tool button flips the check mark on
// Toggle without triggering the button's command, so the flags would show
// one language while the window speaks the other. Here Toggle and Press both
// click, as the mouse does: the command runs and sets the mark itself.
class TToolButtonAccessible : public QAccessibleWidget {
public:
    explicit TToolButtonAccessible(QToolButton *button)
        : QAccessibleWidget(button)
    {
    }

    QAccessible::Role role() const override
    {
        return Button()->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = Button()->isCheckable();
        state.checked = Button()->isChecked();
        state.pressed = Button()->isDown();
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (Button()->isEnabled()) {
            if (Button()->isCheckable())
                names << toggleAction();
            names << pressAction();
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        if (name == pressAction() || name == toggleAction())
            Button()->click(); // nothing when disabled
        else
            QAccessibleWidget::doAction(name);
    }

private:
    QToolButton *Button() const { return static_cast<QToolButton *>(widget()); }
};

// The status bar names its panels, blanks trimmed. Qt's own accessible for a
// label reads its text when the name is empty, and so would speak the
// spacer's blank; here an empty name stays empty and the spacer is blank
// space, which readers pass over.
class TStatusPanelAccessible : public QAccessibleWidget {
public:
    explicit TStatusPanelAccessible(QLabel *panel)
        : QAccessibleWidget(panel)
    {
    }

    QAccessible::Role role() const override
    {
        const auto *bar = static_cast<const TStatusBar *>(widget()->parentWidget());
        return bar->Panel(TStatusPanel::Spacer) == widget() ? QAccessible::Whitespace : QAccessible::StaticText;
    }
};

QAccessibleInterface *Factory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String("TPanel"))
        return new TPanelAccessible(static_cast<TPanel *>(widget));
    if (className == QLatin1String("TStatusBar"))
        return new QAccessibleWidget(widget, QAccessible::StatusBar);
    // Buttons that open a menu keep Qt's own accessible, with its Show menu action.
    if (className == QLatin1String("QToolButton") && !static_cast<QToolButton *>(widget)->menu())
        return new TToolButtonAccessible(static_cast<QToolButton *>(widget));
    if (className == QLatin1String("QLabel") && qobject_cast<TStatusBar *>(widget->parentWidget()))
        return new TStatusPanelAccessible(static_cast<QLabel *>(widget));
    return nullptr;
}
} // namespace

void InstallAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
}
