#pragma once
// How the device finds the SDL window behind a window handle: by default the
// Windows stand-in's window table; tests may install a resolver of their own
// for offscreen windows (and fall back to the one they replaced).

#include "windows_base.h"

struct SDL_Window;

namespace varnholm::d3d9
{

using WindowResolver = SDL_Window* (*)(HWND window);

// Installs the resolver (null removes it) and returns the previous one.
WindowResolver SetWindowResolver(WindowResolver resolver);

// The SDL window of `window`, or null when no resolver knows it.
SDL_Window* ResolveWindow(HWND window);

}  // namespace varnholm::d3d9
