#pragma once

// Where tests keep a handler that stands in for a modal box: one slot for
// each kind of handler, empty until a test fills it.
template <class THandler>
THandler &TestHook()
{
    static THandler handler;
    return handler;
}
