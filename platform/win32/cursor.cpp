// The cursor: system cursors, the display count and the position.

#include <SDL.h>

#include <array>
#include <memory>

#include "window_access.h"
#include "window_table.h"

namespace varnholm::win32
{

namespace
{

// A system cursor handle: the platform's id and SDL's cursor, made when first set.
struct SystemCursor
{
    // The resource id that LoadCursorA compares against.
    WORD id;
    SDL_SystemCursor sdl;
    // Made by SetCursor the first time this cursor is set while SDL video is up, then reused.
    SDL_Cursor* cursor = nullptr;
};

// Two ids share SDL's arrow, yet each entry keeps its own handle, because handles are the entries'
// addresses.
std::array<SystemCursor, 12> systemCursors{{
    {32512, SDL_SYSTEM_CURSOR_ARROW},
    {32513, SDL_SYSTEM_CURSOR_IBEAM},
    {32514, SDL_SYSTEM_CURSOR_WAIT},
    {32515, SDL_SYSTEM_CURSOR_CROSSHAIR},
    {32516, SDL_SYSTEM_CURSOR_ARROW},
    {32642, SDL_SYSTEM_CURSOR_SIZENWSE},
    {32643, SDL_SYSTEM_CURSOR_SIZENESW},
    {32644, SDL_SYSTEM_CURSOR_SIZEWE},
    {32645, SDL_SYSTEM_CURSOR_SIZENS},
    {32646, SDL_SYSTEM_CURSOR_SIZEALL},
    {32648, SDL_SYSTEM_CURSOR_NO},
    {32649, SDL_SYSTEM_CURSOR_HAND},
}};

// Kept even without SDL video, so SetCursor can still return the previous handle.
HCURSOR currentCursor = nullptr;
// The cursor is shown while this is 0 or more. One ShowCursor(FALSE) gives -1 and hides it; a
// following TRUE gives 0 and shows it again.
int displayCount = 0;

// Accepts only addresses of table entries, so a foreign or null handle yields null.
SystemCursor* FromHandle(HCURSOR cursor)
{
    for (SystemCursor& candidate : systemCursors)
    {
        if (reinterpret_cast<HCURSOR>(&candidate) == cursor)
        {
            return &candidate;
        }
    }
    return nullptr;
}

}  // namespace

SDL_Window* SdlWindowOf(HWND window)
{
    WindowRecord* record = FindWindowRecord(window);
    // Null when the window is unknown or has no backend.
    return record != nullptr && record->backend != nullptr ? record->backend->Sdl() : nullptr;
}

HWND WindowOfSdl(SDL_Window* window)
{
    return window != nullptr ? WindowForSdlId(SDL_GetWindowID(window)) : nullptr;
}

}  // namespace varnholm::win32

using namespace varnholm::win32;

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR cursorName)
{
    // A non-null instance or a named (string) cursor gets null.
    if (instance != nullptr || !IS_INTRESOURCE(cursorName))
    {
        return nullptr;  // only the system cursors exist
    }
    // The integer resource id is carried in the pointer's low word.
    const auto id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(cursorName));
    for (SystemCursor& candidate : systemCursors)
    {
        if (candidate.id == id)
        {
            return reinterpret_cast<HCURSOR>(&candidate);
        }
    }
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR previous = currentCursor;
    currentCursor = cursor;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
    {
        return previous;
    }
    SystemCursor* system = FromHandle(cursor);
    if (system == nullptr)
    {
        // Any handle outside the table, null included, hides the cursor.
        SDL_ShowCursor(SDL_DISABLE);  // a null cursor hides it
        return previous;
    }
    if (system->cursor == nullptr)
    {
        system->cursor = SDL_CreateSystemCursor(system->sdl);
    }
    if (system->cursor != nullptr)
    {
        SDL_SetCursor(system->cursor);
    }
    // The show count decides visibility, so setting a cursor does not undo a hide made through
    // ShowCursor.
    SDL_ShowCursor(displayCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return previous;
}

int ShowCursor(BOOL show)
{
    // Counted even before video starts; the next ShowCursor or SetCursor applies it.
    displayCount += show ? 1 : -1;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
    {
        SDL_ShowCursor(displayCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    }
    return displayCount;
}

BOOL GetCursorPos(LPPOINT point)
{
    if (point == nullptr)
    {
        return FALSE;
    }
    int x = 0;
    int y = 0;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
    {
        // Without SDL video the position reads 0,0 and the call still succeeds.
        SDL_GetGlobalMouseState(&x, &y);
    }
    *point = {x, y};
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
    {
        return FALSE;
    }
    // SDL reports success with 0.
    return SDL_WarpMouseGlobal(x, y) == 0 ? TRUE : FALSE;
}
