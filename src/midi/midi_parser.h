#pragma once

#include <cstddef>
#include <cstdint>

// Finds the note-ons (velocity > 0, any channel) in raw MIDI bytes as they
// come from a port: running status, system real-time bytes in the middle of
// a message, SysEx, truncated and stray bytes are all taken in their stride.
// Keeps its state between calls, since a message may span two events.
// No allocation: usable on the data thread.
class TMidiParser {
public:
    // Calls onNote(note) for every note-on in bytes[0 ... size).
    template <class F>
    void Feed(const std::uint8_t *bytes, std::size_t size, F &&onNote)
    {
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint8_t note = Byte(bytes[i]);
            if (note != NoNote)
                onNote(note);
        }
    }

    // Forget a half-read message: the next event starts afresh.
    void Reset()
    {
        FStatus = 0;
        FHave = 0;
    }

    static constexpr std::uint8_t NoNote = 0xFF;

    // One byte; the note of a note-on it completes, else NoNote.
    std::uint8_t Byte(std::uint8_t b);

private:
    std::uint8_t FStatus = 0; // running status (a channel message), 0: none, 0xF0: in SysEx or unknown
    std::uint8_t FData[2] = {};
    int FHave = 0;
};

// The note-ons in one Universal MIDI Packet (words in host order): a MIDI 1.0
// (type 2) or MIDI 2.0 (type 4) channel-voice note-on with a velocity above
// 0, on any group and channel. Every other packet gives nothing, and so does
// a MIDI 1.0 one whose note or velocity byte has its high bit set, or a
// MIDI 2.0 one whose note byte has: that is no MIDI data, whatever sent it.
// The note number alone picks the key; a MIDI 2.0 note's attribute (its type
// and data, even a pitch of its own) changes nothing, as a key on the screen
// has one pitch. Returns how many words the packet takes, by its type, so a
// caller can walk a buffer of them; a packet cut short by the end of the
// buffer takes what is left and gives nothing.
template <class F>
std::size_t UmpNoteOns(const std::uint32_t *words, std::size_t count, F &&onNote)
{
    if (count == 0)
        return 0;
    const std::uint32_t w = words[0];
    const unsigned type = w >> 28;
    // Packet sizes by message type, in words.
    constexpr std::uint8_t Size[16] = {1, 1, 1, 2, 2, 4, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4};
    const std::size_t size = Size[type];
    if (size > count)
        return count;
    if (((w >> 16) & 0xF0) != 0x90)
        return size;
    const std::uint8_t note = (w >> 8) & 0xFF;
    if (note > 0x7F)
        return size;
    if (type == 0x2) {
        const std::uint8_t velocity = w & 0xFF;
        if (velocity != 0 && velocity <= 0x7F)
            onNote(note);
    } else if (type == 0x4 && (words[1] >> 16) != 0) {
        onNote(note);
    }
    return size;
}
