#pragma once

// A MIDI keyboard of the tests' own: a PipeWire client with one MIDI output
// port ("NAME:output") that sends given bytes, as one event, in the next
// graph cycle. Header-only, so a test and the command-line source share it.
// Its description, the name a desktop shows, is NAME unless one is given:
// two keyboards of one model differ in node name, not in description.
//
// Its port speaks one of three forms. MIDI 1.0 bytes ("8 bit raw midi") are
// what clients sent before PipeWire 1.4 and older ones still send. In the UMP
// forms the port is what PipeWire 1.4's bridge to the ALSA sequencer makes of
// every USB keyboard: "32 bit raw UMP", a format that takes UMP alone, one
// packet to an event; the bytes given are MIDI 1.0 and go out translated as
// the sequencer translates them, into MIDI 1.0 or MIDI 2.0 packets.

#include <pipewire/filter.h>
#include <pipewire/pipewire.h>
#include <spa/control/control.h>
#include <spa/param/format.h>
#include <spa/param/param.h>
#include <spa/pod/builder.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

enum class TMidiForm {
    Bytes,    // MIDI 1.0 bytes
    UmpMidi1, // Universal MIDI Packets, MIDI 1.0 channel voice (type 2)
    UmpMidi2, // Universal MIDI Packets, MIDI 2.0 channel voice (type 4)
};

class TMidiSource {
public:
    // The forms these PipeWire headers can offer: UMP ports negotiate from 1.4 on.
    static std::vector<TMidiForm> Forms()
    {
#if PW_CHECK_VERSION(1, 4, 0)
        return {TMidiForm::Bytes, TMidiForm::UmpMidi1, TMidiForm::UmpMidi2};
#else
        return {TMidiForm::Bytes};
#endif
    }

    static const char *FormName(TMidiForm form)
    {
        switch (form) {
        case TMidiForm::UmpMidi1:
            return "ump-midi1";
        case TMidiForm::UmpMidi2:
            return "ump-midi2";
        default:
            return "bytes";
        }
    }

    explicit TMidiSource(const std::string &name, TMidiForm form = TMidiForm::Bytes,
                         const std::string &description = {})
        : FForm(form)
    {
        pw_init(nullptr, nullptr);
        FLoop = pw_thread_loop_new(("midi-source-" + name).c_str(), nullptr);
        pw_thread_loop_lock(FLoop);
        pw_thread_loop_start(FLoop);
        static const pw_filter_events events = [] {
            pw_filter_events e{};
            e.version = PW_VERSION_FILTER_EVENTS;
            e.process = &TMidiSource::OnProcess;
            return e;
        }();
        FFilter = pw_filter_new_simple(pw_thread_loop_get_loop(FLoop), name.c_str(),
                                       pw_properties_new(PW_KEY_MEDIA_TYPE, "Midi", PW_KEY_MEDIA_CATEGORY,
                                                         "Playback", PW_KEY_NODE_NAME, name.c_str(),
                                                         PW_KEY_NODE_DESCRIPTION,
                                                         (description.empty() ? name : description).c_str(),
                                                         PW_KEY_NODE_WANT_DRIVER, "true", nullptr),
                                       &events, this);
        if (FFilter && form == TMidiForm::Bytes) {
            FPort = pw_filter_add_port(FFilter, PW_DIRECTION_OUTPUT, PW_FILTER_PORT_FLAG_MAP_BUFFERS, 0,
                                       pw_properties_new(PW_KEY_FORMAT_DSP, "8 bit raw midi", PW_KEY_PORT_NAME,
                                                         "output", nullptr),
                                       nullptr, 0);
        }
#if PW_CHECK_VERSION(1, 4, 0)
        if (FFilter && form != TMidiForm::Bytes) {
            std::uint8_t buffer[256];
            spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
            const spa_pod *params[] = {static_cast<const spa_pod *>(spa_pod_builder_add_object(
                &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
                SPA_POD_Id(SPA_MEDIA_TYPE_application), SPA_FORMAT_mediaSubtype,
                SPA_POD_Id(SPA_MEDIA_SUBTYPE_control), SPA_FORMAT_CONTROL_types,
                SPA_POD_CHOICE_FLAGS_Int(1u << SPA_CONTROL_UMP)))};
            FPort = pw_filter_add_port(FFilter, PW_DIRECTION_OUTPUT, PW_FILTER_PORT_FLAG_MAP_BUFFERS, 0,
                                       pw_properties_new(PW_KEY_FORMAT_DSP, "32 bit raw UMP", PW_KEY_PORT_NAME,
                                                         "output", nullptr),
                                       params, 1);
        }
#endif
        if (FPort)
            pw_filter_connect(FFilter, PW_FILTER_FLAG_RT_PROCESS, nullptr, 0);
        pw_thread_loop_unlock(FLoop);
    }

    ~TMidiSource()
    {
        pw_thread_loop_stop(FLoop);
        if (FFilter)
            pw_filter_destroy(FFilter);
        pw_thread_loop_destroy(FLoop);
    }

    TMidiSource(const TMidiSource &) = delete;
    TMidiSource &operator=(const TMidiSource &) = delete;

    TMidiForm Form() const { return FForm; }

    // Sends MIDI 1.0 `bytes` at `offset` frames into the next cycle in which
    // the port has somewhere to send: as one event in the bytes form, as the
    // packets they translate to, one an event, in the UMP forms. Returns that
    // cycle's start on the graph's clock (steady-clock ns), or -1 when no
    // cycle took it in time.
    std::int64_t Send(const std::vector<std::uint8_t> &bytes, std::uint32_t offset = 0, int timeoutMs = 2000)
    {
        if (FForm == TMidiForm::Bytes)
            return SendEvents({{SPA_CONTROL_Midi, bytes}}, offset, timeoutMs);
        std::vector<TEvent> events;
        for (const std::vector<std::uint32_t> &packet : ToUmp(bytes, FForm == TMidiForm::UmpMidi2))
            events.push_back(UmpEvent(packet));
        return SendEvents(events, offset, timeoutMs);
    }

    // Sends `words` as they are, as one UMP event: for packets no translation
    // makes. UMP forms only; -1 in the bytes form.
    std::int64_t SendWords(const std::vector<std::uint32_t> &words, std::uint32_t offset = 0, int timeoutMs = 2000)
    {
        if (FForm == TMidiForm::Bytes)
            return -1;
        return SendEvents({UmpEvent(words)}, offset, timeoutMs);
    }

    // MIDI 1.0 bytes as the ALSA sequencer turns them into packets on group 0:
    // channel voice messages (running status resolved) into MIDI 1.0 or,
    // with `midi2`, MIDI 2.0 channel voice packets, SysEx into 7-bit data
    // packets, system messages into system packets. Bytes that make no
    // message (stray data, a message cut short, undefined status) make no
    // packet.
    static std::vector<std::vector<std::uint32_t>> ToUmp(const std::vector<std::uint8_t> &bytes, bool midi2)
    {
        std::vector<std::vector<std::uint32_t>> packets;
        std::uint8_t status = 0;
        std::uint8_t data[2] = {};
        int have = 0;
        bool inSysex = false;
        std::vector<std::uint8_t> sysex;
        const auto endSysex = [&] {
            // 6 bytes a packet: complete in one (0), or start (1), continue (2) and end (3).
            for (std::size_t at = 0; at < sysex.size() || at == 0; at += 6) {
                const std::size_t n = std::min<std::size_t>(6, sysex.size() - at);
                const bool first = at == 0, last = at + 6 >= sysex.size();
                const std::uint32_t kind = first && last ? 0 : first ? 1
                                                           : last    ? 3
                                                                     : 2;
                std::uint8_t d[6] = {};
                for (std::size_t i = 0; i < n; ++i)
                    d[i] = sysex[at + i];
                packets.push_back({0x30000000u | kind << 20 | std::uint32_t(n) << 16 | d[0] << 8 | d[1],
                                   std::uint32_t(d[2]) << 24 | d[3] << 16 | d[4] << 8 | d[5]});
            }
            inSysex = false;
            sysex.clear();
        };
        for (const std::uint8_t b : bytes) {
            if (b >= 0xF8) {
                if (b != 0xF9 && b != 0xFD) // undefined
                    packets.push_back({0x10000000u | std::uint32_t(b) << 16});
                continue;
            }
            if (b >= 0x80) {
                if (inSysex)
                    endSysex();
                have = 0;
                status = 0;
                if (b < 0xF0 || b == 0xF1 || b == 0xF2 || b == 0xF3)
                    status = b;
                else if (b == 0xF0)
                    inSysex = true;
                else if (b == 0xF6)
                    packets.push_back({0x10F60000u});
                continue;
            }
            if (inSysex) {
                sysex.push_back(b);
                continue;
            }
            if (status == 0)
                continue;
            data[have++] = b;
            const std::uint8_t kind = status & 0xF0;
            const int length = kind == 0xC0 || kind == 0xD0 || status == 0xF1 || status == 0xF3 ? 1 : 2;
            if (have < length)
                continue;
            have = 0;
            if (status >= 0xF0) {
                packets.push_back({0x10000000u | std::uint32_t(status) << 16 | data[0] << 8 | (length == 2 ? data[1] : 0)});
                status = 0; // system common: no running status
            } else if (!midi2) {
                packets.push_back({0x20000000u | std::uint32_t(status) << 16 | data[0] << 8 | (length == 2 ? data[1] : 0)});
            } else {
                packets.push_back(Midi2Packet(status, data[0], data[1]));
            }
        }
        // A SysEx the bytes leave open goes as far as it came.
        if (inSysex)
            endSysex();
        return packets;
    }

    // Starts sending `count` copies of `bytes`, each an event of its own,
    // spread evenly over `spanMs` of the graph's clock from the next cycle,
    // as many in one cycle as its buffer holds. Returns at once; BurstLeft()
    // says how many are still to go. Not with Send() at the same time; a
    // source of MIDI 1.0 bytes only.
    void StartBurst(const std::vector<std::uint8_t> &bytes, int count, int spanMs)
    {
        if (!FFilter || FForm != TMidiForm::Bytes || bytes.empty() || bytes.size() > FBurstBytes.size())
            return;
        std::memcpy(FBurstBytes.data(), bytes.data(), bytes.size());
        FBurstSize = bytes.size();
        FBurstCount = count;
        FBurstSpanNs = std::int64_t(spanMs) * 1'000'000;
        FBurstStartNs = -1;
        FBurstSent = 0;
        // Short cycles, so that a burst of thousands fits in the port's
        // buffers cycle by cycle.
        pw_thread_loop_lock(FLoop);
        const spa_dict_item items[] = {SPA_DICT_ITEM_INIT(PW_KEY_NODE_LATENCY, "128/48000")};
        const spa_dict dict = SPA_DICT_INIT_ARRAY(items);
        pw_filter_update_properties(FFilter, nullptr, &dict);
        pw_thread_loop_unlock(FLoop);
        FBurstLeft.store(count, std::memory_order_release);
    }
    int BurstLeft() const { return FBurstLeft.load(std::memory_order_acquire); }

private:
    enum {
        Idle,
        Pending,
        Sent
    };

    struct TEvent {
        std::uint32_t Type;
        std::vector<std::uint8_t> Body;
    };

    static TEvent UmpEvent(const std::vector<std::uint32_t> &words)
    {
        TEvent e{SPA_CONTROL_Invalid, std::vector<std::uint8_t>(words.size() * 4)};
#if PW_CHECK_VERSION(1, 1, 0)
        e.Type = SPA_CONTROL_UMP;
#endif
        std::memcpy(e.Body.data(), words.data(), e.Body.size());
        return e;
    }

    // A value of `bits` bits scaled up to 16 or 32, keeping 0, the centre and the top where they are.
    static std::uint32_t Upscale(std::uint32_t value, int bits, int toBits)
    {
        const int scale = toBits - bits;
        const std::uint32_t shifted = value << scale;
        if (value <= (1u << (bits - 1)))
            return shifted;
        // Above the centre, the bits below the top one repeat down to fill the new low bits.
        const int repeat = bits - 1;
        std::uint32_t fill = value & ((1u << repeat) - 1);
        fill = scale > repeat ? fill << (scale - repeat) : fill >> (repeat - scale);
        std::uint32_t result = shifted;
        while (fill != 0) {
            result |= fill;
            fill >>= repeat;
        }
        return result;
    }

    // A MIDI 1.0 channel voice message as a MIDI 2.0 packet.
    static std::vector<std::uint32_t> Midi2Packet(std::uint8_t status, std::uint8_t d0, std::uint8_t d1)
    {
        std::uint8_t kind = status & 0xF0;
        const std::uint32_t channel = status & 0x0F;
        if (kind == 0x90 && d1 == 0)
            kind = 0x80; // a note-on at velocity 0 is a note-off
        const std::uint32_t head = 0x40000000u | std::uint32_t(kind | channel) << 16;
        switch (kind) {
        case 0x80:
        case 0x90:
            return {head | std::uint32_t(d0) << 8, Upscale(d1, 7, 16) << 16};
        case 0xA0: // polyphonic pressure
        case 0xB0: // controller
            return {head | std::uint32_t(d0) << 8, Upscale(d1, 7, 32)};
        case 0xC0: // program change, no bank
            return {head, std::uint32_t(d0) << 24};
        case 0xD0: // channel pressure
            return {head, Upscale(d0, 7, 32)};
        default: // pitch bend
            return {head, Upscale(std::uint32_t(d1) << 7 | d0, 14, 32)};
        }
    }

    std::int64_t SendEvents(const std::vector<TEvent> &events, std::uint32_t offset, int timeoutMs)
    {
        if (!FFilter || !FPort || events.size() > FEvents.size())
            return -1;
        std::size_t used = 0;
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (events[i].Type == SPA_CONTROL_Invalid || used + events[i].Body.size() > FBody.size())
                return -1;
            if (!events[i].Body.empty())
                std::memcpy(FBody.data() + used, events[i].Body.data(), events[i].Body.size());
            FEvents[i] = {events[i].Type, std::uint32_t(used), std::uint32_t(events[i].Body.size())};
            used += events[i].Body.size();
        }
        FEventCount = events.size();
        FOffset = offset;
        FState.store(Pending, std::memory_order_release);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (FState.load(std::memory_order_acquire) == Pending) {
            if (std::chrono::steady_clock::now() > deadline) {
                int pending = Pending;
                if (FState.compare_exchange_strong(pending, Idle))
                    return -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        FState.store(Idle);
        return FSentNs;
    }

    // Data thread: as many of the burst as are due by the end of this cycle.
    void SendBurstPart(spa_pod_builder &builder, spa_io_position *position, std::uint32_t room)
    {
        if (FBurstLeft.load(std::memory_order_acquire) == 0 || !position)
            return;
        const std::int64_t now = std::int64_t(position->clock.nsec);
        if (FBurstStartNs < 0)
            FBurstStartNs = now;
        const std::uint64_t rate = position->clock.rate.denom ? position->clock.rate.denom : 48000;
        const std::int64_t end = now + std::int64_t(position->clock.duration * 1'000'000'000ull / rate);
        std::int64_t due = FBurstCount;
        if (FBurstSpanNs > 0 && end - FBurstStartNs < FBurstSpanNs)
            due = std::int64_t(FBurstCount) * (end - FBurstStartNs) / FBurstSpanNs;
        // A control with its bytes takes 16 + the bytes rounded up to 8, and 16 more for their headers.
        const std::uint32_t each = 32 + std::uint32_t((FBurstSize + 7) / 8 * 8);
        // What the receiving port takes in one cycle is less than our buffer:
        // a sequence past that reaches it empty.
        room = std::min<std::uint32_t>(room, 2048);
        while (FBurstSent < due && builder.state.offset + each + 16 <= room) {
            spa_pod_builder_control(&builder, 0, SPA_CONTROL_Midi);
            spa_pod_builder_bytes(&builder, FBurstBytes.data(), std::uint32_t(FBurstSize));
            ++FBurstSent;
        }
        FBurstLeft.store(FBurstCount - FBurstSent, std::memory_order_release);
    }

    static void OnProcess(void *user, spa_io_position *position)
    {
        static_cast<TMidiSource *>(user)->Process(position);
    }

    void Process(spa_io_position *position)
    {
        pw_buffer *b = pw_filter_dequeue_buffer(FPort);
        if (!b)
            return;
        spa_data &d = b->buffer->datas[0];
        if (!d.data) {
            pw_filter_queue_buffer(FPort, b);
            return;
        }
        spa_pod_builder builder;
        spa_pod_builder_init(&builder, d.data, d.maxsize);
        spa_pod_frame frame;
        spa_pod_builder_push_sequence(&builder, &frame, 0);
        if (FState.load(std::memory_order_acquire) == Pending) {
            for (std::size_t i = 0; i < FEventCount; ++i) {
                spa_pod_builder_control(&builder, FOffset, FEvents[i].Type);
                spa_pod_builder_bytes(&builder, FBody.data() + FEvents[i].Begin, FEvents[i].Size);
            }
            FSentNs = position ? std::int64_t(position->clock.nsec) : 0;
            FState.store(Sent, std::memory_order_release);
        }
        SendBurstPart(builder, position, d.maxsize);
        spa_pod_builder_pop(&builder, &frame);
        d.chunk->offset = 0;
        d.chunk->size = builder.state.offset;
        d.chunk->stride = 1;
        pw_filter_queue_buffer(FPort, b);
    }

    struct TQueued {
        std::uint32_t Type, Begin, Size;
    };

    const TMidiForm FForm;
    pw_thread_loop *FLoop = nullptr;
    pw_filter *FFilter = nullptr;
    void *FPort = nullptr;
    std::array<std::uint8_t, 1024> FBody{};
    std::array<TQueued, 64> FEvents{};
    std::size_t FEventCount = 0;
    std::uint32_t FOffset = 0;
    std::int64_t FSentNs = -1;
    std::atomic<int> FState{Idle};
    std::array<std::uint8_t, 16> FBurstBytes{};
    std::size_t FBurstSize = 0;
    int FBurstCount = 0;
    std::int64_t FBurstSpanNs = 0;
    std::int64_t FBurstStartNs = -1; // data thread only, from here on
    int FBurstSent = 0;
    std::atomic<int> FBurstLeft{0};
};
