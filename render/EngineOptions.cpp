/*
 * The one definition of the global options, holding the struct's defaults.
 */
#include "render/EngineOptions.h"

EngineOptions TheEngineOptions;
