/*
 * Both overloads have empty bodies, so every message is discarded.
 */
#include "foundation/Log.h"

void Log(const String&, const String&) {}

void Log(const String&) {}
