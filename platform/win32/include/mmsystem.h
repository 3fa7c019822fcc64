#pragma once
// The multimedia timer.

#include "windows_base.h"

/// Milliseconds since an arbitrary start (the system's start); wraps after 49.7 days.
DWORD timeGetTime();
