#pragma once

#include "base/unique_handle.h"
#include "client/pulse_library.h"

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>

// Owners of PulseAudio's client objects, freed through Pa(). A context or a
// stream is first cut off from its callbacks: disconnecting calls them, and
// the object they would reach may be going.
namespace pulse_objects {

inline void FreeContext(pa_context *c)
{
    Pa().context_set_state_callback(c, nullptr, nullptr);
    Pa().context_set_subscribe_callback(c, nullptr, nullptr);
    Pa().context_disconnect(c);
    Pa().context_unref(c);
}

inline void FreeStream(pa_stream *s)
{
    Pa().stream_set_state_callback(s, nullptr, nullptr);
    Pa().stream_set_write_callback(s, nullptr, nullptr);
    Pa().stream_set_read_callback(s, nullptr, nullptr);
    Pa().stream_set_underflow_callback(s, nullptr, nullptr);
    Pa().stream_set_latency_update_callback(s, nullptr, nullptr);
    Pa().stream_disconnect(s);
    Pa().stream_unref(s);
}

inline void FreeMainLoop(pa_mainloop *l) { Pa().mainloop_free(l); }
inline void FreeProplist(pa_proplist *p) { Pa().proplist_free(p); }

} // namespace pulse_objects

using TPaMainLoop = THandle<pa_mainloop, pulse_objects::FreeMainLoop>;
using TPaContext = THandle<pa_context, pulse_objects::FreeContext>;
using TPaStream = THandle<pa_stream, pulse_objects::FreeStream>;
using TPaProplist = THandle<pa_proplist, pulse_objects::FreeProplist>;
