#pragma once

#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>

#include <string>

// The functions of PulseAudio's client library that the tone output calls,
// as Pa().stream_write(...) for pa_stream_write(...). The library, and the
// codecs it brings along, are opened when first asked for, so a session on
// PipeWire never maps them.
#define CANTOREL_PULSE_FUNCTIONS(X)       \
    X(context_new_with_proplist)          \
    X(context_set_state_callback)         \
    X(context_connect)                    \
    X(context_get_state)                  \
    X(context_errno)                      \
    X(context_disconnect)                 \
    X(context_get_sink_info_by_index)     \
    X(context_suspend_sink_by_index)      \
    X(context_unref)                      \
    X(context_subscribe)                  \
    X(context_set_subscribe_callback)     \
    X(mainloop_new)                       \
    X(mainloop_get_api)                   \
    X(mainloop_prepare)                   \
    X(mainloop_poll)                      \
    X(mainloop_dispatch)                  \
    X(mainloop_free)                      \
    X(operation_cancel)                   \
    X(operation_unref)                    \
    X(proplist_new)                       \
    X(proplist_sets)                      \
    X(proplist_free)                      \
    X(stream_new_with_proplist)           \
    X(stream_set_state_callback)          \
    X(stream_set_write_callback)          \
    X(stream_set_underflow_callback)      \
    X(stream_set_latency_update_callback) \
    X(stream_connect_playback)            \
    X(stream_get_state)                   \
    X(stream_get_buffer_attr)             \
    X(stream_get_device_index)            \
    X(stream_update_timing_info)          \
    X(stream_get_time)                    \
    X(stream_writable_size)               \
    X(stream_begin_write)                 \
    X(stream_cancel_write)                \
    X(stream_write)                       \
    X(stream_disconnect)                  \
    X(stream_unref)                       \
    X(stream_connect_record)              \
    X(stream_set_read_callback)           \
    X(stream_peek)                        \
    X(stream_drop)                        \
    X(stream_get_latency)                 \
    X(strerror)

struct TPulseLibrary {
#define CANTOREL_PULSE_SLOT(name) decltype(&::pa_##name) name = nullptr;
    CANTOREL_PULSE_FUNCTIONS(CANTOREL_PULSE_SLOT)
#undef CANTOREL_PULSE_SLOT
};

// Opens the library once; empty when Pa() may be called, otherwise why not.
const std::string &OpenPulseLibrary();

// The library's functions, once OpenPulseLibrary() came back empty. Safe on
// any thread: after the first call it only reads.
const TPulseLibrary &Pa();
