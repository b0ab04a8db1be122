/*
 * Keeps a microphone open only while it is both enabled and at hand, and turns its presses into
 * KeyPlayed signals. Either switch leads to Follow, which opens or closes it. Two socket notifiers
 * bring presses to TakePresses and state changes to TakeState.
 */
#include "app/mic_keys.h"

#include "listen/capture_microphone.h"
#include "text/string_table.h"

#include <QSocketNotifier>

TMicKeys::TMicKeys(TOwnToneGate &gate, QObject *parent)
    : QObject(parent)
    , FGate(gate)
{
}

TMicKeys::~TMicKeys()
{
    if (FMic)
        FMic->Close();
}

void TMicKeys::SetEnabled(bool on)
{
    if (on == FEnabled)
        return;
    FEnabled = on;
    Follow();
}

void TMicKeys::SetAtHand(bool atHand)
{
    if (atHand == FAtHand)
        return;
    FAtHand = atHand;
    Follow();
}

void TMicKeys::Follow()
{
    const bool wanted = FEnabled && FAtHand;
    if (wanted && !FMic) {
        // Made once and kept through later closes, so the notifiers are connected only once too.
        FMic = std::make_unique<TMicrophone>(TMicrophone::TOptions{.Gate = &FGate});
        FPressNotifier = new QSocketNotifier(FMic->PressFd(), QSocketNotifier::Read, this);
        connect(FPressNotifier, &QSocketNotifier::activated, this, &TMicKeys::TakePresses);
        FStateNotifier = new QSocketNotifier(FMic->StateFd(), QSocketNotifier::Read, this);
        connect(FStateNotifier, &QSocketNotifier::activated, this, &TMicKeys::TakeState);
    }
    // Once the library was found missing, switching on or off opens nothing and emits no
    // StateChanged.
    if (!FMic || FNoLibrary)
        return;
    if (wanted) {
        FMic->Open();
    } else {
        FMic->Close();
        // Nothing sung before the close is played after it.
        TSungPress press;
        while (FMic->PopPress(press)) {
        }
    }
    // Called directly, so StateChanged follows each open or close without waiting for the
    // notifier.
    TakeState();
}

void TMicKeys::TakePresses()
{
    TSungPress press;
    // A slot that switches the microphone off empties the queue through Follow, which ends this
    // loop.
    while (FMic && FMic->PopPress(press))
        emit KeyPlayed(press.Key);
}

void TMicKeys::TakeState()
{
    FMic->TakeStateChange();
    if (FMic->State() == TMicrophoneState::LibraryMissing)
        FNoLibrary = true;
    emit StateChanged();
}

TMicrophoneState TMicKeys::State() const
{
    return FMic ? FMic->State() : TMicrophoneState::Closed;
}

bool TMicKeys::Listening() const
{
    const TMicrophoneState state = State();
    return state == TMicrophoneState::Connecting || state == TMicrophoneState::Listening;
}

QString TMicKeys::Reason() const
{
    // Asked before the state, so this reason stands for the rest of the run.
    if (FNoLibrary)
        return GetText(TText::MicNoLibrary);
    switch (State()) {
    case TMicrophoneState::NoDevice:
        return GetText(TText::MicNoDevice);
    case TMicrophoneState::NoServer:
        return GetText(TText::MicNoServer);
    case TMicrophoneState::LibraryMissing:
        return GetText(TText::MicNoLibrary);
    case TMicrophoneState::Closed:
    case TMicrophoneState::Connecting:
    case TMicrophoneState::Listening:
        break;
    }
    return {};
}
