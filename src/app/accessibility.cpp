#include "app/accessibility.h"

#include "app/panel.h"
#include "app/status_bar.h"

#include <QAccessibleWidget>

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

QAccessibleInterface *Factory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String("TPanel"))
        return new TPanelAccessible(static_cast<TPanel *>(widget));
    if (className == QLatin1String("TStatusBar"))
        return new QAccessibleWidget(widget, QAccessible::StatusBar);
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
