#pragma once

#include <QWidget>
#include <array>

class QLabel;

// The status bar: seven fixed panels, numbers in lowered boxes, labels between.
// It keeps its own font and the desktop's text colour whatever the window's
// font is.
class TStatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int PanelCount = 7;

    explicit TStatusBar(QWidget *parent = nullptr);

    QString PanelText(int index) const;
    void SetPanelText(int index, const QString &text);
    QLabel *Panel(int index) const { return FPanels[index]; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void UseSystemTextColours();

    std::array<QLabel *, PanelCount> FPanels{};
};
