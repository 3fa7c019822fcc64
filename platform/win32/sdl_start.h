#pragma once
// Every part of the platform layer starts SDL through here, so that the
// process-wide settings are in place before SDL's first start.

#include <cstdint>

namespace varnholm::win32
{

// SDL_InitSubSystem with SDL's own signal handlers left out: SDL would turn
// SIGINT and SIGTERM into a quit event that no Windows program reads, so the
// program would ignore being terminated. Without them the signals end the
// process as they do any other.
//
// Video starts only on a real display: SDL falls back to a driver that shows
// nothing ("offscreen", "dummy") when no display can be opened, and a
// screensaver drawing where nobody sees it would run at full speed until
// killed. Such a driver is kept only when SDL_VIDEODRIVER (the environment
// or the hint) names it, as tests do; otherwise video is refused (-1).
// Video from an X server is tried again for a while before it counts as
// refused (connection_retry.h): a failure may be the server's passing reset.
// Returns SDL_InitSubSystem's result.
int StartSdlSubsystem(std::uint32_t flags);

// Prints, once per process, the line on standard error that says no display
// could be opened (why, when given).
void ReportNoDisplay(const char* reason);

}  // namespace varnholm::win32
