#pragma once

#include "foundation/String.h"

// The engine's log call. The system keeps no log: messages built for it are dropped.
void Log(const String& message, const String& source);
void Log(const String& message);
