#pragma once

#include <QWidget>
#include <array>

class QLabel;

// The status bar: seven fixed panels, numbers in lowered boxes, labels between.
class TStatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int PanelCount = 7;

    explicit TStatusBar(QWidget *parent = nullptr);

    QString PanelText(int index) const;
    void SetPanelText(int index, const QString &text);
    QLabel *Panel(int index) const { return FPanels[index]; }

private:
    std::array<QLabel *, PanelCount> FPanels{};
};
