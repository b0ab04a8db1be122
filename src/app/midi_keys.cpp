#include "app/midi_keys.h"

#include "midi/midi_input.h"
#include "sound/sndlib.h"

#include <QSocketNotifier>

TMidiKeys::TMidiKeys(QObject *parent)
    : QObject(parent)
{
}

TMidiKeys::~TMidiKeys()
{
    SetEnabled(false);
}

void TMidiKeys::SetEnabled(bool on)
{
    if (on == Enabled())
        return;
    if (!on) {
        // Perhaps from a slot of its own signal: it goes once that returns.
        if (FNotifier) {
            FNotifier->setEnabled(false);
            FNotifier->deleteLater();
            FNotifier = nullptr;
        }
        FInput.reset();
        emit SourcesChanged();
        return;
    }
    FInput = std::make_unique<TMidiInput>();
    if (FInput->WakeFd() >= 0) {
        FNotifier = new QSocketNotifier(FInput->WakeFd(), QSocketNotifier::Read, this);
        connect(FNotifier, &QSocketNotifier::activated, this, &TMidiKeys::Wake);
    }
}

bool TMidiKeys::NoServer() const
{
    return FInput && FInput->State() == TMidiInput::TState::NoServer;
}

QStringList TMidiKeys::Sources() const
{
    QStringList names;
    if (FInput)
        for (const std::string &name : FInput->Sources())
            names << QString::fromStdString(name);
    return names;
}

int TMidiKeys::EventsSeen() const
{
    return FInput ? FInput->EventsSeen() : 0;
}

void TMidiKeys::Wake()
{
    if (!FInput)
        return;
    FInput->Drain();
    TMidiNote note;
    while (FInput && FInput->PopNote(note)) {
        ToneStamp stamp(note.AtNs);
        emit KeyPlayed(note.Key);
    }
    emit SourcesChanged();
}
