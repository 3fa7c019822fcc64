/*
 * Starts SDL subsystems with SDL's signal handlers turned off, and refuses video when SDL settles
 * on a driver that draws nowhere that nobody asked for. StartSdlSubsystem sends video that would
 * come from an X server through one process-wide ConnectionRetry, which is handed StartOnce as its
 * attempt. Every other request calls StartOnce directly, once. ReportNoDisplay keeps its own
 * process-wide flag, so its message is printed at most once.
 */
#include "sdl_start.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "connection_retry.h"

namespace varnholm::win32
{

namespace
{

// Drivers that draw into memory only.
bool ShowsNothing(const char* driver)
{
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

bool Requested(const char* driver)
{
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    // This is a substring match, so a hint listing several drivers, such as "x11,offscreen",
    // counts as asking for offscreen. An unset hint counts as asking for nothing.
    return asked != nullptr && std::strstr(asked, driver) != nullptr;
}

// Whether video would come from an X server: a display is named and no
// driver, or the X11 driver, is asked for.
bool VideoFromX()
{
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    // An unset or empty hint leaves the choice to SDL, which counts as X once a display is named.
    return XDisplayNamed() && (asked == nullptr || asked[0] == '\0' || std::strstr(asked, "x11") != nullptr);
}

int StartOnce(std::uint32_t flags)
{
    const int result = SDL_InitSubSystem(flags);
    if (result != 0 || (flags & SDL_INIT_VIDEO) == 0)
    {
        return result;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (ShowsNothing(driver) && !Requested(driver))
    {
        // Undoes the start just made, so a refused video start leaves no subsystem running. The
        // text set next is what SDL_GetError gives the caller.
        SDL_QuitSubSystem(flags);
        const char* display = std::getenv("DISPLAY");
        SDL_SetError("no X server could be reached; DISPLAY is %s",
                     display != nullptr && display[0] != '\0' ? display : "not set");
        return -1;
    }
    return 0;
}

}  // namespace

int StartSdlSubsystem(std::uint32_t flags)
{
    // Set before any subsystem starts, because SDL reads this hint when it initialises.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if ((flags & SDL_INIT_VIDEO) == 0 || !VideoFromX())
    {
        return StartOnce(flags);
    }
    static ConnectionRetry retry;
    int result = -1;
    // The lambda stores each attempt's result, so the caller gets the last one. It stays -1 if no
    // attempt ran.
    retry.Connect([&] { return (result = StartOnce(flags)) == 0; });
    return result;
}

void ReportNoDisplay(const char* reason)
{
    static std::atomic<bool> reported{false};
    // exchange returns the previous value, so only the first caller, from any thread, prints.
    if (reported.exchange(true))
    {
        return;
    }
    if (reason != nullptr && reason[0] != '\0')
    {
        std::fprintf(stderr, "varnholm3d: no display could be opened (%s)\n", reason);
    }
    else
    {
        std::fprintf(stderr, "varnholm3d: no display could be opened\n");
    }
}

}  // namespace varnholm::win32
