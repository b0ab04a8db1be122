// The Options menu's MIDI keyboard submenu: input on or off, and what is linked.
#include "app/command_bar.h"
#include "app/game_view.h"
#include "app/main_window.h"
#include "app/midi_keys.h"
#include "text/string_table.h"

void TMainWindow::MnuOptMidiClick()
{
    // Runs first, before the lines are gathered below.
    SyncToolButtons();
    const TMidiKeys &midi = FView->Midi();
    QStringList lines;
    if (midi.Enabled()) {
        lines = midi.Sources();
        // Asked before the empty list: without a server there are no sources either, and the user
        // would only read that none is linked.
        if (midi.NoServer())
            lines = {GetText(TText::MidiNeedsPipeWire)};
        else if (lines.isEmpty())
            lines = {GetText(TText::MidiNone)};
    }
    FCommands->ShowInformation("MnuOptMidi", lines);
}

void TMainWindow::MnuOptMidiInputClick()
{
    // A reference, so the flip changes the option itself.
    bool &wanted = FState.Options().MidiInput;
    wanted = !wanted;
    FView->Midi().SetEnabled(wanted);
    MnuOptMidiClick();
}
