#pragma once

#include <pipewire/filter.h>
#include <pipewire/pipewire.h>
#include <pipewire/stream.h>
#include <pipewire/thread-loop.h>

#include <string>

// The functions of PipeWire's client library that the tone output and MIDI
// input call, as Pw().stream_new(...) for pw_stream_new(...). The library is
// opened when first asked for, so a session on PulseAudio never maps it.
#define CANTOREL_PIPEWIRE_FUNCTIONS(X) \
    X(init)                            \
    X(context_new)                     \
    X(context_connect)                 \
    X(context_destroy)                 \
    X(core_disconnect)                 \
    X(properties_new)                  \
    X(properties_free)                 \
    X(proxy_destroy)                   \
    X(thread_loop_new)                 \
    X(thread_loop_get_loop)            \
    X(thread_loop_start)               \
    X(thread_loop_stop)                \
    X(thread_loop_lock)                \
    X(thread_loop_unlock)              \
    X(thread_loop_destroy)             \
    X(stream_new)                      \
    X(stream_add_listener)             \
    X(stream_connect)                  \
    X(stream_set_active)               \
    X(stream_dequeue_buffer)           \
    X(stream_queue_buffer)             \
    X(stream_get_time_n)               \
    X(stream_destroy)                  \
    X(filter_new)                      \
    X(filter_add_listener)             \
    X(filter_add_port)                 \
    X(filter_connect)                  \
    X(filter_get_node_id)              \
    X(filter_dequeue_buffer)           \
    X(filter_queue_buffer)             \
    X(filter_destroy)

struct TPipeWireLibrary {
#define CANTOREL_PIPEWIRE_SLOT(name) decltype(&::pw_##name) name = nullptr;
    CANTOREL_PIPEWIRE_FUNCTIONS(CANTOREL_PIPEWIRE_SLOT)
#undef CANTOREL_PIPEWIRE_SLOT
};

// Opens the library once; empty when Pw() may be called, otherwise why not.
const std::string &OpenPipeWireLibrary();

// The library's functions, once OpenPipeWireLibrary() came back empty. Safe
// on any thread, the real-time ones included: after the first call it only
// reads.
const TPipeWireLibrary &Pw();
