#pragma once

#include "base/unique_handle.h"
#include "client/pipewire_library.h"

#include <pipewire/filter.h>
#include <pipewire/pipewire.h>
#include <pipewire/stream.h>
#include <pipewire/thread-loop.h>

#include <memory>

// Owners of PipeWire's objects, freed through Pw(). A holder of several
// declares them in the order they are made, so that they go in reverse:
// what lives on a core before the core, the core before its context, all of
// it before the loop's events, and those before the thread loop. The
// holder's destructor stops the thread loop before any of them goes: its
// thread may be in a callback of theirs.
namespace pipewire_objects {

inline void DestroyThreadLoop(pw_thread_loop *l) { Pw().thread_loop_destroy(l); }
inline void DestroyContext(pw_context *c) { Pw().context_destroy(c); }
inline void DisconnectCore(pw_core *c) { Pw().core_disconnect(c); }
inline void DestroyStream(pw_stream *s) { Pw().stream_destroy(s); } // waits for the data thread
inline void DestroyFilter(pw_filter *f) { Pw().filter_destroy(f); } // the same
inline void DestroyProxy(pw_proxy *p) { Pw().proxy_destroy(p); }
inline void DestroyRegistry(pw_registry *r) { Pw().proxy_destroy(reinterpret_cast<pw_proxy *>(r)); }

} // namespace pipewire_objects

using TPwThreadLoop = THandle<pw_thread_loop, pipewire_objects::DestroyThreadLoop>;
using TPwContext = THandle<pw_context, pipewire_objects::DestroyContext>;
using TPwCore = THandle<pw_core, pipewire_objects::DisconnectCore>;
using TPwStream = THandle<pw_stream, pipewire_objects::DestroyStream>;
using TPwFilter = THandle<pw_filter, pipewire_objects::DestroyFilter>;
using TPwProxy = THandle<pw_proxy, pipewire_objects::DestroyProxy>;
using TPwRegistry = THandle<pw_registry, pipewire_objects::DestroyRegistry>;

// An event or timer on a loop, taken off it when this goes; the loop must
// outlive it.
struct TPwSourceRemover {
    pw_loop *Loop = nullptr;
    void operator()(spa_source *s) const { pw_loop_destroy_source(Loop, s); }
};
using TPwSource = std::unique_ptr<spa_source, TPwSourceRemover>;

inline TPwSource AddPwEvent(pw_loop *loop, spa_source_event_func_t onSignal, void *data)
{
    return TPwSource(pw_loop_add_event(loop, onSignal, data), TPwSourceRemover{loop});
}

inline TPwSource AddPwTimer(pw_loop *loop, spa_source_timer_func_t onExpiry, void *data)
{
    return TPwSource(pw_loop_add_timer(loop, onExpiry, data), TPwSourceRemover{loop});
}

// A client of this program on `loop`, with the real-time module that raises
// the graph's data thread where the system allows it; null when it cannot
// be made.
TPwContext NewPwClientContext(pw_loop *loop);
