#include "app/status_bar.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
struct PanelDesign {
    Qt::Alignment alignment;
    bool lowered;
    const char *text;
    int width;
};

constexpr PanelDesign Panels[StatusPanelCount] = {
    {Qt::AlignHCenter, true, "", 24},
    {Qt::AlignLeft, false, "notes", 40},
    {Qt::AlignRight, false, "Score:", 40},
    {Qt::AlignHCenter, true, "", 24},
    {Qt::AlignRight, false, "Best score:", 70},
    {Qt::AlignHCenter, true, "", 24},
    {Qt::AlignLeft, false, " ", 50},
};
} // namespace

TStatusBar::TStatusBar(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(26);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 3, 2, 3);
    layout->setSpacing(2);
    for (int i = 0; i < StatusPanelCount; ++i) {
        auto *panel = new QLabel(QString::fromLatin1(Panels[i].text), this);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFixedWidth(Panels[i].width);
        panel->setAlignment(Panels[i].alignment | Qt::AlignVCenter);
        if (Panels[i].lowered)
            panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAccessibleName(panel->text());
        layout->addWidget(panel);
        FPanels[i] = panel;
    }
    layout->addStretch(1);
}

QString TStatusBar::PanelText(TStatusPanel panel) const
{
    return Panel(panel)->text();
}

void TStatusBar::SetPanelText(TStatusPanel panel, const QString &text)
{
    Panel(panel)->setText(text);
    Panel(panel)->setAccessibleName(text);
}
