#pragma once
// Windows of other programs (the screensaver host's preview window) reached
// through X11, on a connection of our own. Every call survives an id that is
// not (or no longer) a window: X errors are trapped, never fatal.

#include <functional>
#include <optional>

#include "windows.h"

namespace varnholm::win32::x11
{

// Whether the id names an existing X11 window.
bool IsWindow(unsigned long id);
// The window's size (the client rectangle), or nothing.
std::optional<SIZE> WindowSize(unsigned long id);
// The window's top-left corner on the screen, or nothing.
std::optional<POINT> ScreenOrigin(unsigned long id);
// Creates and maps a child window inside `parent`; 0 on failure.
unsigned long CreateChild(unsigned long parent, int x, int y, int width, int height);
void DestroyWindow(unsigned long id);
// Reports windows of ours that X destroyed (their parent went away).
void PollDestroyed(const std::function<void(unsigned long id)>& destroyed);
// Installs an error handler that ignores errors about vanished windows (also
// GLX's about a drawable gone with its window, once a child has been made)
// and passes every other error to the handler installed before it.
void InstallTolerantErrorHandler();

}  // namespace varnholm::win32::x11
