#pragma once
// What the other stand-ins need to know about the windows of this one.

#include <cstdint>
#include <optional>

#include "windows.h"

struct SDL_Window;
union SDL_Event;

namespace varnholm::win32
{

// The SDL window that shows `window` (the device stand-in draws into it), or
// null when the handle is not a window of ours shown by SDL.
SDL_Window* SdlWindowOf(HWND window);

// The window of ours shown by an SDL window, or null.
HWND WindowOfSdl(SDL_Window* window);

// While it lives, the sizes SDL reports for an SDL window of ours are the
// program's own (SetWindowPos, the device's switch to or from full screen):
// they arrive as WM_SIZE alone, without the WM_EXITSIZEMOVE that ends a move
// or size loop a user drives. SDL reports the program's size change while
// the call runs; a report already waiting before (a user's size) stays the
// user's. Make one around the SDL calls that change the window's size.
//
// A window manager may answer a request (full screen) only after the call has
// returned: given the size the window is to have, a report of that size that
// did not come while the call ran is taken for the program's own once, when
// it comes later.
class ProgramSizeChange
{
public:
    explicit ProgramSizeChange(SDL_Window* window);
    ProgramSizeChange(SDL_Window* window, SIZE expected);
    ~ProgramSizeChange();
    ProgramSizeChange(const ProgramSizeChange&) = delete;
    ProgramSizeChange& operator=(const ProgramSizeChange&) = delete;

private:
    static int NoteReport(void* change, SDL_Event* event);

    SDL_Window* window_;
    std::uint32_t windowId_;
    std::optional<SIZE> expected_;  // none when the window has that size already
    bool expectedReported_ = false;
};

}  // namespace varnholm::win32
