/*
 * Resolves FluidSynth's functions into one table on the first call to either accessor, which then
 * share that result.
 */
#include "client/fluidsynth_library.h"

#include "client/shared_library.h"

namespace {
struct TOpened {
    TOpened()
    {
// These names are listed without their prefix, so synth_noteon is looked up as fluid_synth_noteon;
// the makers below are listed in full.
#define CANTOREL_FLUIDSYNTH_FIND(name) Library.Find("fluid_" #name, Functions.name);
        CANTOREL_FLUIDSYNTH_FUNCTIONS(CANTOREL_FLUIDSYNTH_FIND)
#undef CANTOREL_FLUIDSYNTH_FIND
#define CANTOREL_FLUIDSYNTH_FIND_MAKER(name) Library.Find(#name, Functions.name);
        CANTOREL_FLUIDSYNTH_MAKERS(CANTOREL_FLUIDSYNTH_FIND_MAKER)
#undef CANTOREL_FLUIDSYNTH_FIND_MAKER
    }

    TSharedLibrary Library{"libfluidsynth.so.3"};
    TFluidSynthLibrary Functions;
};

const TOpened &Opened()
{
    static const TOpened opened;
    return opened;
}
} // namespace

const std::string &OpenFluidSynthLibrary()
{
    return Opened().Library.Error();
}

const TFluidSynthLibrary &Fs()
{
    return Opened().Functions;
}
