/*
 * Loads aubio and looks up its functions once, on the first call to either accessor; both then
 * read the same static object.
 */
#include "client/aubio_library.h"

#include "client/shared_library.h"

namespace {
struct TOpened {
    TOpened()
    {
#define CANTOREL_AUBIO_FIND(name) Library.Find(#name, Functions.name);
        CANTOREL_AUBIO_FUNCTIONS(CANTOREL_AUBIO_FIND)
#undef CANTOREL_AUBIO_FIND
    }

    TSharedLibrary Library{"libaubio.so.5"};
    TAubioLibrary Functions;
};

const TOpened &Opened()
{
    // Concurrent first calls wait here until the constructor has finished.
    static const TOpened opened;
    return opened;
}
} // namespace

const std::string &OpenAubioLibrary()
{
    return Opened().Library.Error();
}

const TAubioLibrary &Aubio()
{
    return Opened().Functions;
}
