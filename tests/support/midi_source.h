#pragma once

// A MIDI keyboard of the tests' own: a PipeWire client with one MIDI output
// port ("NAME:output") that sends given bytes, as one event, in the next
// graph cycle. Header-only, so a test and the command-line source share it.

#include <pipewire/filter.h>
#include <pipewire/pipewire.h>
#include <spa/control/control.h>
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

class TMidiSource {
public:
    explicit TMidiSource(const std::string &name)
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
                                                         PW_KEY_NODE_DESCRIPTION, name.c_str(),
                                                         PW_KEY_NODE_WANT_DRIVER, "true", nullptr),
                                       &events, this);
        if (FFilter) {
            FPort = pw_filter_add_port(FFilter, PW_DIRECTION_OUTPUT, PW_FILTER_PORT_FLAG_MAP_BUFFERS, 0,
                                       pw_properties_new(PW_KEY_FORMAT_DSP, "8 bit raw midi", PW_KEY_PORT_NAME,
                                                         "output", nullptr),
                                       nullptr, 0);
            pw_filter_connect(FFilter, PW_FILTER_FLAG_RT_PROCESS, nullptr, 0);
        }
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

    // Sends `bytes` as one MIDI event at `offset` frames into the next cycle
    // in which the port has somewhere to send. Returns that cycle's start on
    // the graph's clock (steady-clock ns), or -1 when no cycle took it in time.
    std::int64_t Send(const std::vector<std::uint8_t> &bytes, std::uint32_t offset = 0, int timeoutMs = 2000)
    {
        if (!FFilter || bytes.size() > FBytes.size())
            return -1;
        std::memcpy(FBytes.data(), bytes.data(), bytes.size());
        FSize = bytes.size();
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

    // Starts sending `count` copies of `bytes`, each an event of its own,
    // spread evenly over `spanMs` of the graph's clock from the next cycle,
    // as many in one cycle as its buffer holds. Returns at once; BurstLeft()
    // says how many are still to go. Not with Send() at the same time.
    void StartBurst(const std::vector<std::uint8_t> &bytes, int count, int spanMs)
    {
        if (!FFilter || bytes.empty() || bytes.size() > FBurstBytes.size())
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

    enum {
        Idle,
        Pending,
        Sent
    };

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
            spa_pod_builder_control(&builder, FOffset, SPA_CONTROL_Midi);
            spa_pod_builder_bytes(&builder, FBytes.data(), std::uint32_t(FSize));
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

    pw_thread_loop *FLoop = nullptr;
    pw_filter *FFilter = nullptr;
    void *FPort = nullptr;
    std::array<std::uint8_t, 256> FBytes{};
    std::size_t FSize = 0;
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
