#pragma once
// Every part of the platform layer starts SDL through here, so that the
// process-wide settings are in place before SDL's first start.

#include <cstdint>

namespace varnholm::win32
{

// SDL_InitSubSystem with SDL's own signal handlers left out: SDL would turn
// SIGINT and SIGTERM into a quit event that no Windows program reads, so the
// program would ignore being terminated. Without them the signals end the
// process as they do any other. Returns SDL_InitSubSystem's result.
int StartSdlSubsystem(std::uint32_t flags);

}  // namespace varnholm::win32
