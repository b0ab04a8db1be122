#include "app/midi_keys.h"

#include "midi/midi_input.h"
#include "sound/tone_output.h"
#include "sound/sound_backend_choice.h"

#include <QSocketNotifier>
#include <QTimer>

TMidiKeys::TMidiKeys(TToneOutput &tones, QObject *parent)
    : QObject(parent)
    , FTones(tones)
    , FRetry(new QTimer(this))
{
    FRetry->setSingleShot(true);
    FRetry->setInterval(1000);
    connect(FRetry, &QTimer::timeout, this, [this] {
        if (!NoServer())
            return;
        Close();
        Open();
    });
}

TMidiKeys::~TMidiKeys()
{
    Close();
}

void TMidiKeys::SetEnabled(bool on)
{
    if (on == Enabled())
        return;
    FHadServer = false;
    if (on) {
        Open();
        return;
    }
    FRetry->stop();
    Close();
    WatchServer();
}

void TMidiKeys::Open()
{
    if (!PipeWireServerAnswers()) {
        FServerAbsent = true;
        WatchServer();
        return;
    }
    FInput = std::make_unique<TMidiInput>();
    if (FInput->WakeFd() >= 0) {
        FNotifier = new QSocketNotifier(FInput->WakeFd(), QSocketNotifier::Read, this);
        connect(FNotifier, &QSocketNotifier::activated, this, &TMidiKeys::Wake);
    }
}

void TMidiKeys::Close()
{
    // Perhaps from a slot of its own signal: it goes once that returns.
    if (FNotifier) {
        FNotifier->setEnabled(false);
        FNotifier->deleteLater();
        FNotifier = nullptr;
    }
    FInput.reset();
    FServerAbsent = false;
}

bool TMidiKeys::NoServer() const
{
    return FServerAbsent || (FInput && FInput->State() == TMidiInput::TState::NoServer);
}

QStringList TMidiKeys::Sources() const
{
    QStringList names;
    if (FInput)
        for (const std::string &name : FInput->Sources())
            names << QString::fromStdString(name);
    return names;
}

namespace {
constexpr std::int64_t EarlierNs = 500'000;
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
        // The tone device's lead keeps a millisecond for a press that comes
        // anywhere in a cycle; a MIDI note's time is its cycle's start to the
        // frame, so half of that is not needed. The note still has to reach
        // us before the next cycle is rendered, as before.
        TToneStamp stamp(FTones, note.AtNs - EarlierNs);
        emit KeyPlayed(note.Key);
    }
    WatchServer();
}

void TMidiKeys::WatchServer()
{
    const TMidiInput::TState state = FInput ? FInput->State() : TMidiInput::TState::NoServer;
    if (state == TMidiInput::TState::Running)
        FHadServer = true;
    else if (state == TMidiInput::TState::NoServer && FHadServer && !FRetry->isActive())
        FRetry->start();
    emit SourcesChanged();
}
