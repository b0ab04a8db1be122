/*
 * Keeps the library and its function table in one static object that both accessors share.
 */
#include "client/pipewire_library.h"

#include "client/shared_library.h"

namespace {
struct TOpened {
    TOpened()
    {
#define CANTOREL_PIPEWIRE_FIND(name) Library.Find("pw_" #name, Functions.name);
        CANTOREL_PIPEWIRE_FUNCTIONS(CANTOREL_PIPEWIRE_FIND)
#undef CANTOREL_PIPEWIRE_FIND
    }

    TSharedLibrary Library{"libpipewire-0.3.so.0"};
    TPipeWireLibrary Functions;
};

const TOpened &Opened()
{
    // Built by the first caller; other threads arriving meanwhile wait until it is complete.
    static const TOpened opened;
    return opened;
}
} // namespace

const std::string &OpenPipeWireLibrary()
{
    return Opened().Library.Error();
}

const TPipeWireLibrary &Pw()
{
    return Opened().Functions;
}
