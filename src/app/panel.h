#pragma once

#include <QPalette>
#include <QWidget>

// A flat panel with an outer and an inner bevel and an optional centred
// caption: the toolbar, the prompt line, the key and start panels and the
// black keys are all made of it.
class TPanel : public QWidget {
    Q_OBJECT
public:
    enum class TBevel {
        None,
        Raised,
        Lowered
    };

    explicit TPanel(QWidget *parent = nullptr);

    void SetBevels(TBevel outer, TBevel inner, int width);
    void SetColorRole(QPalette::ColorRole role);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &caption);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TBevel FOuter = TBevel::None;
    TBevel FInner = TBevel::None;
    int FBevelWidth = 1;
    QPalette::ColorRole FColorRole = QPalette::Button;
    QString FCaption;
};
