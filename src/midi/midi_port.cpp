/*
 * Settles which forms of MIDI the port offers, by the PipeWire version it is built against, and
 * turns the port's buffers into timed keys. Read walks the events of one buffer, passes each to
 * the byte parser or the packet reader by its type, and queues the notes that map to a key.
 */
#include "midi/midi_port.h"

#include "midi/midi_note_key.h"

#include <pipewire/pipewire.h>
#include <spa/control/control.h>
#include <spa/param/format.h>
#include <spa/param/param.h>
#include <spa/pod/builder.h>
#include <spa/pod/iter.h>

#include <cstring>

namespace {
constexpr const char *MidiFormat = "8 bit raw midi";
constexpr const char *UmpFormat = "32 bit raw UMP";
} // namespace

namespace midi_port {

#if PW_CHECK_VERSION(1, 4, 0)
const char *const DspFormat = UmpFormat;
const bool RenewsEmptyPort = true;

std::uint32_t FormatParams(std::uint8_t (&buffer)[256], const spa_pod *(&params)[1])
{
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    // The finished object lies in the caller's buffer, so params[0] is good only as long as that
    // buffer is.
    params[0] = static_cast<const spa_pod *>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_application), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_control),
        SPA_FORMAT_CONTROL_types, SPA_POD_CHOICE_FLAGS_Int((1u << SPA_CONTROL_UMP) | (1u << SPA_CONTROL_Midi))));
    return 1;
}
#else
const char *const DspFormat = MidiFormat;
const bool RenewsEmptyPort = false;

std::uint32_t FormatParams(std::uint8_t (&)[256], const spa_pod *(&)[1]) { return 0; }
#endif

TMidiGraph::TFormat FormatOf(const char *dspFormat)
{
    if (!dspFormat)
        return TMidiGraph::TFormat::Other;
    if (std::strcmp(dspFormat, MidiFormat) == 0)
        return TMidiGraph::TFormat::Bytes;
    if (std::strcmp(dspFormat, UmpFormat) == 0)
        return TMidiGraph::TFormat::Ump;
    return TMidiGraph::TFormat::Other;
}

} // namespace midi_port

bool TMidiPortReader::Read(const spa_pod *pod, const spa_io_position *position, TMidiNoteQueue &notes)
{
    if (!pod || !spa_pod_is_sequence(pod))
        return false;
    const std::int64_t cycleNs = position ? std::int64_t(position->clock.nsec) : 0;
    // The clock's rate is a fraction such as 1/48000, so its denominator is the frames per second.
    // A zero would break the division below.
    const std::int64_t rate = position && position->clock.rate.denom ? position->clock.rate.denom : 48000;
    bool any = false;
    spa_pod_control *c;
    SPA_POD_SEQUENCE_FOREACH(reinterpret_cast<spa_pod_sequence *>(const_cast<spa_pod *>(pod)), c)
    {
        FEvents.fetch_add(1, std::memory_order_relaxed);
        // At 48000 frames per second, offset 480 gives 480 * 1,000,000,000 / 48000 = 10,000,000
        // ns, or 10 ms into the cycle. Multiplying first keeps the precision, and a 32-bit offset
        // cannot overflow the 64-bit product.
        const std::int64_t atNs = cycleNs + std::int64_t(c->offset) * 1'000'000'000 / rate;
        const auto push = [&](std::uint8_t note) {
            // Key 0, a black note, is not queued. A full queue makes Push return false, so any is
            // true only if a note really went in.
            if (const std::uint8_t key = MidiNoteKey(note))
                any |= notes.Push({atNs, key});
        };
        if (c->type == SPA_CONTROL_Midi) {
            // Each event is one message; a half message from another source must not run on.
            FParser.Reset();
            FParser.Feed(static_cast<const std::uint8_t *>(SPA_POD_BODY(&c->value)), SPA_POD_BODY_SIZE(&c->value),
                         push);
        }
#if PW_CHECK_VERSION(1, 1, 0)
        else if (c->type == SPA_CONTROL_UMP) {
            const auto *words = static_cast<const std::uint32_t *>(SPA_POD_BODY(&c->value));
            std::size_t count = SPA_POD_BODY_SIZE(&c->value) / 4;
            // UmpNoteOns returns at least 1 and at most count here, so the loop ends and count
            // cannot wrap below 0.
            while (count > 0) {
                const std::size_t used = UmpNoteOns(words, count, push);
                words += used;
                count -= used;
            }
        }
#endif
    }
    return any;
}
