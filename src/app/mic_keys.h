#pragma once

#include "listen/capture_link.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class QSocketNotifier;
class TMicrophone;
class TOwnToneGate;

// The microphone for the window: each sung note a key, woken on the UI
// thread by the microphone's descriptors. Its stream is open only while the
// option is on and the window is at hand (shown, not minimised); the pitch
// library is loaded the first time the option is on. The game's own tones
// are held back by the gate it is given, which outlives it.
class TMicKeys : public QObject {
    Q_OBJECT
public:
    explicit TMicKeys(TOwnToneGate &gate, QObject *parent = nullptr);
    ~TMicKeys() override;

    void SetEnabled(bool on);
    void SetAtHand(bool atHand);
    bool Enabled() const { return FEnabled; }

    // Closed while off or out of view.
    TMicrophoneState State() const;
    // Whether a stream is open or opening: the status bar says so.
    bool Listening() const;
    // Why the microphone is not heard, in the current language; empty while
    // it is, or while it is not asked to be.
    QString Reason() const;
    // The library cannot be had in this run: nothing to turn on.
    bool Unavailable() const { return FNoLibrary; }

signals:
    void KeyPlayed(std::uint8_t key);
    // The state, and with it the reason, changed.
    void StateChanged();

private:
    void Follow();
    void TakePresses();
    void TakeState();

    TOwnToneGate &FGate;
    std::unique_ptr<TMicrophone> FMic; // made the first time it is on
    QSocketNotifier *FPressNotifier = nullptr;
    QSocketNotifier *FStateNotifier = nullptr;
    bool FEnabled = false;
    bool FAtHand = false;
    bool FNoLibrary = false; // it is not asked again, nor said again
};
