#pragma once

#include <fluidsynth.h>

#include <string>

// The functions of FluidSynth that the piano calls, as Fs().synth_noteon(...)
// for fluid_synth_noteon(...). The library (and the codecs and GLib it
// brings along) is opened when the piano is first asked for, so a player of
// the other voices never maps it.
#define CANTOREL_FLUIDSYNTH_FUNCTIONS(X) \
    X(set_log_function)                  \
    X(settings_setint)                   \
    X(settings_setnum)                   \
    X(sfloader_set_callbacks)            \
    X(synth_add_sfloader)                \
    X(synth_all_sounds_off)              \
    X(synth_get_active_voice_count)      \
    X(synth_noteoff)                     \
    X(synth_noteon)                      \
    X(synth_sfload)                      \
    X(synth_write_float)

#define CANTOREL_FLUIDSYNTH_MAKERS(X) \
    X(new_fluid_defsfloader)          \
    X(new_fluid_settings)             \
    X(new_fluid_synth)                \
    X(delete_fluid_settings)          \
    X(delete_fluid_synth)

struct TFluidSynthLibrary {
#define CANTOREL_FLUIDSYNTH_SLOT(name) decltype(&::fluid_##name) name = nullptr;
    CANTOREL_FLUIDSYNTH_FUNCTIONS(CANTOREL_FLUIDSYNTH_SLOT)
#undef CANTOREL_FLUIDSYNTH_SLOT
#define CANTOREL_FLUIDSYNTH_MAKER_SLOT(name) decltype(&::name) name = nullptr;
    CANTOREL_FLUIDSYNTH_MAKERS(CANTOREL_FLUIDSYNTH_MAKER_SLOT)
#undef CANTOREL_FLUIDSYNTH_MAKER_SLOT
};

// Opens the library once; empty when Fs() may be called, otherwise why not.
const std::string &OpenFluidSynthLibrary();

// The library's functions, once OpenFluidSynthLibrary() came back empty.
// Safe on any thread: after the first call it only reads.
const TFluidSynthLibrary &Fs();
