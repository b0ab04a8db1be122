#include "midi/midi_parser.h"

namespace {
// Data bytes that follow a channel message's status byte.
int DataLength(std::uint8_t status)
{
    switch (status & 0xF0) {
    case 0xC0: // program change
    case 0xD0: // channel pressure
        return 1;
    default:
        return 2;
    }
}
} // namespace

std::uint8_t TMidiParser::Byte(std::uint8_t b)
{
    if (b >= 0xF8)
        return NoNote; // real-time: may come anywhere, changes nothing
    if (b >= 0x80) {
        // A status byte ends whatever came before, complete or not.
        FHave = 0;
        if (b < 0xF0)
            FStatus = b;
        else if (b == 0xF7)
            FStatus = 0; // end of SysEx
        else
            FStatus = 0xF0; // SysEx and system common: skip their data bytes, no running status after
        return NoNote;
    }
    if (FStatus == 0 || FStatus == 0xF0)
        return NoNote; // a data byte with no message to belong to
    FData[FHave++] = b;
    if (FHave < DataLength(FStatus))
        return NoNote;
    FHave = 0; // running status: the next data bytes are another message of the same kind
    if ((FStatus & 0xF0) == 0x90 && FData[1] != 0)
        return FData[0];
    return NoNote;
}
