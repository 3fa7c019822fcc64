#pragma once
// What the other stand-ins need to know about the windows of this one.

#include "windows.h"

struct SDL_Window;

namespace varnholm::win32
{

// The SDL window that shows `window` (the device stand-in draws into it), or
// null when the handle is not a window of ours shown by SDL.
SDL_Window* SdlWindowOf(HWND window);

// The window of ours shown by an SDL window, or null.
HWND WindowOfSdl(SDL_Window* window);

// To be called right after the program itself has changed the size of an SDL
// window of ours (SetWindowPos, the device's switch to or from full screen):
// SDL reports such a change at once, and the sizes it has reported so far
// arrive as WM_SIZE alone, without the WM_EXITSIZEMOVE that ends a move or
// size loop a user drives.
void NoteProgramSizeChanges(SDL_Window* window);

}  // namespace varnholm::win32
