/*
 * Defines the shared settings, constant-initialised and so ready before dynamic initialisers run.
 */
#include "settings/game_settings.h"

TGameSettings Settings = DefaultSettings;
