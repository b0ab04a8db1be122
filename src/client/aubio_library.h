#pragma once

// The library's own types first: its headers do not include them.
#include <aubio/types.h>

#include <aubio/fvec.h>
#include <aubio/onset/onset.h>
#include <aubio/pitch/pitch.h>

#include <string>

// The functions of the pitch and onset library that the microphone's note
// tracker calls, under their own names: Aubio().aubio_pitch_do(...). Opened
// when the microphone is first turned on: a game played with keys and mouse
// never maps it.
#define CANTOREL_AUBIO_FUNCTIONS(X) \
    X(new_aubio_pitch)              \
    X(aubio_pitch_set_unit)         \
    X(aubio_pitch_set_tolerance)    \
    X(aubio_pitch_set_silence)      \
    X(aubio_pitch_do)               \
    X(aubio_pitch_get_confidence)   \
    X(del_aubio_pitch)              \
    X(new_aubio_onset)              \
    X(aubio_onset_set_threshold)    \
    X(aubio_onset_set_silence)      \
    X(aubio_onset_set_minioi_ms)    \
    X(aubio_onset_do)               \
    X(del_aubio_onset)              \
    X(new_fvec)                     \
    X(del_fvec)

struct TAubioLibrary {
#define CANTOREL_AUBIO_SLOT(name) decltype(&::name) name = nullptr;
    CANTOREL_AUBIO_FUNCTIONS(CANTOREL_AUBIO_SLOT)
#undef CANTOREL_AUBIO_SLOT
};

// Opens the library once; empty when Aubio() may be called, otherwise why
// not ("libaubio.so.5: cannot open shared object file ...").
const std::string &OpenAubioLibrary();

// The library's functions, once OpenAubioLibrary() came back empty. Safe on
// any thread: after the first call it only reads.
const TAubioLibrary &Aubio();
