#pragma once

#include <QPushButton>

#include <cstdint>

// A mark a key can carry besides its light: the key that was due when a
// wrong note ended the game, or the wrong key itself.
enum class TKeyMark : std::uint8_t {
    None,
    Due,
    Wrong
};

// A white key: a push button drawn as a piano key, lit while it holds the
// focus (that is, while its note sounds), with its digit near the bottom.
class TPianoKey : public QPushButton {
    Q_OBJECT
public:
    explicit TPianoKey(QWidget *parent = nullptr);

    // Sets the caption ("&1") without Qt's own mnemonic, which would animate
    // the click and deliver it late: the window presses keys itself.
    void SetCaption(const QString &caption);

    // Drawn as an outline and a symbol, so that it does not rest on colour,
    // and told to a screen reader as the key's description.
    void SetMark(TKeyMark mark);
    TKeyMark Mark() const { return FMark; }
    // The description in the current language.
    void Relabel();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void PaintMark(QPainter &painter) const;

    TKeyMark FMark = TKeyMark::None;
};
