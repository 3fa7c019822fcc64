#pragma once
// The message pumps of the preview run, which lives inside a window of the
// host (the display settings' little monitor).

#include <functional>

#include "windows.h"

// Preview start-up: runs the preview window's messages until `waiting` is
// cleared (by the window's timer). WM_QUIT is put back for the run to see.
// Stops as well when the window went away, so a host that closes early never
// leaves the program hanging.
void WaitForPreviewTimer(HWND window, const bool& waiting);

// The preview run: blocks on the preview window's messages and dispatches
// them until `quitting` answers true, WM_QUIT arrives or the window went away.
// The preview run ends here in every case; it never goes on to full screen.
void RunPreviewMessages(HWND window, const std::function<bool()>& quitting);
