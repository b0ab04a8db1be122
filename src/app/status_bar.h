#pragma once

#include "game/status_panel.h"

#include <QWidget>
#include <array>

class QLabel;

// The status bar: seven fixed panels, numbers in lowered boxes, labels between.
class TStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget *parent = nullptr);

    QString PanelText(TStatusPanel panel) const;
    void SetPanelText(TStatusPanel panel, const QString &text);
    QLabel *Panel(TStatusPanel panel) const { return FPanels[static_cast<int>(panel)]; }

private:
    std::array<QLabel *, StatusPanelCount> FPanels{};
};
