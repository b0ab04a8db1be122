#pragma once

#include <QObject>

// Tells a key held down from the same key pressed again. X sends a held
// key's repeats as a release and a press with the same server time; Qt marks
// them as repeats only when it has the press at hand while it reads the
// release, which it mostly has not, so the times are compared here. Watches
// the application's key events and changes none.
class TKeyRepeat : public QObject {
public:
    explicit TKeyRepeat(QObject *parent = nullptr);

    // Whether the key press being delivered now repeats a key held down.
    bool Repeating() const { return FRepeating; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int FReleasedKey = 0;
    quint64 FReleasedAt = 0; // 0: no time known, as for a synthesised event
    bool FRepeating = false;
};
