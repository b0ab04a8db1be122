#pragma once

#include <QPushButton>

// A white key: a push button drawn as a piano key, lit while it holds the
// focus (that is, while its note sounds), with its digit near the bottom.
class TPianoKey : public QPushButton {
    Q_OBJECT
public:
    explicit TPianoKey(QWidget *parent = nullptr);

    // Sets the caption ("&1") without Qt's own mnemonic, which would animate
    // the click and deliver it late: the window presses keys itself.
    void SetCaption(const QString &caption);

protected:
    void paintEvent(QPaintEvent *event) override;
};
