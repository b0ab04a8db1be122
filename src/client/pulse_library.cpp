/*
 * Opens PulseAudio's client library on the first call of either function and fills the table of
 * its entry points, both held in one static that later calls share.
 */
#include "client/pulse_library.h"

#include "client/shared_library.h"

namespace {
struct TOpened {
    TOpened()
    {
#define CANTOREL_PULSE_FIND(name) Library.Find("pa_" #name, Functions.name);
        CANTOREL_PULSE_FUNCTIONS(CANTOREL_PULSE_FIND)
#undef CANTOREL_PULSE_FIND
    }

    TSharedLibrary Library{"libpulse.so.0"};
    TPulseLibrary Functions;
};

const TOpened &Opened()
{
    static const TOpened opened;
    return opened;
}
} // namespace

const std::string &OpenPulseLibrary()
{
    return Opened().Library.Error();
}

const TPulseLibrary &Pa()
{
    return Opened().Functions;
}
