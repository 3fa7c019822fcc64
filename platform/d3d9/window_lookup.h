#pragma once
// How the device finds the SDL window behind a window handle. The Windows
// stand-in owns its window table and installs the resolver; tests install
// their own for offscreen windows.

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
