// The Options menu's MIDI keyboard submenu: input on or off, and what is linked.
#include "app/main_window.h"
#include "app/midi_keys.h"
#include "text/string_table.h"

#include <QAction>
#include <QMenu>

void TMainWindow::MnuOptMidiClick()
{
    SyncToolButtons();
    for (QAction *line : std::as_const(FMidiLines))
        delete line;
    FMidiLines.clear();
    if (!FMidi->Enabled())
        return;
    QStringList lines = FMidi->Sources();
    if (FMidi->NoServer())
        lines = {GetText(TText::MidiNeedsPipeWire)};
    else if (lines.isEmpty())
        lines = {GetText(TText::MidiNone)};
    FMidiLines << MnuOptMidi->addSeparator();
    for (const QString &text : std::as_const(lines)) {
        QAction *line = MnuOptMidi->addAction(text);
        line->setEnabled(false); // information, not a command
        FMidiLines << line;
    }
}

void TMainWindow::MnuOptMidiInputClick()
{
    FMidiWanted = !FMidiWanted;
    FMidi->SetEnabled(FMidiWanted);
    MnuOptMidiClick();
}
