#pragma once

#include "game/status_panel.h"

#include <QWidget>
#include <array>

class QLabel;

// The status bar: seven fixed panels, numbers in lowered boxes, labels between.
// It keeps its own font and the desktop's text colour whatever the window's
// font is.
class TStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget *parent = nullptr);

    QString PanelText(TStatusPanel panel) const;
    void SetPanelText(TStatusPanel panel, const QString &text);
    QLabel *Panel(TStatusPanel panel) const { return FPanels[static_cast<int>(panel)]; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void UseSystemTextColours();

    std::array<QLabel *, StatusPanelCount> FPanels{};
};
