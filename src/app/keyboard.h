#pragma once

#include "app/panel.h"

#include <array>
#include <cstdint>

class TPianoKey;

// The on-screen keyboard: up to ten white keys (Key01 ... Key10) and the
// black keys between them, on the key panel. It lays itself out on every
// change of its size once it is ready, and says which key was pressed;
// what a key does is the game's business.
class TKeyboard : public TPanel {
    Q_OBJECT
public:
    explicit TKeyboard(QWidget *parent = nullptr);

    // Key i, 1 ... 10 from the left.
    TPianoKey *Key(int i) const { return FKeys[i - 1]; }
    // The black key on the boundary right of key i, or nullptr.
    TPanel *BlackKey(int i) const { return FBlackKeys[i - 1]; }

    // Until then, layouts change nothing: the keys keep their design places.
    void SetKeysReady();
    bool KeysReady() const { return FKeysReady; }

    // Shows keyCount keys across the panel, with their black keys if
    // blackKeys, and hides the rest. A change of size lays them out again
    // the way they were last asked for.
    void LayoutKeys(int keyCount, bool blackKeys);
    // Whether sender is one of the ten keys, shown or hidden, and which.
    bool FindKey(QObject *sender, std::uint8_t &key) const;
    // Presses key 1 ... 10 as its digit does: a hidden key does nothing.
    void PressKey(std::uint8_t key);
    // Takes the marks off every key.
    void ClearMarks();
    // The keys' descriptions in the current language.
    void Relabel();

signals:
    // A key's button was clicked, by the player, a digit or the program.
    void KeyPressed(std::uint8_t key);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void LayoutKeys();
    void KeyClick(QObject *sender);

    std::array<TPianoKey *, 10> FKeys{};
    std::array<TPanel *, 10> FBlackKeys{}; // none after E, B and the tenth key
    bool FKeysReady = false;
    int FKeyCount = 0;
    bool FShowBlackKeys = false;
};
