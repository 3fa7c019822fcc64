#include "sdl_start.h"

#include <SDL.h>

namespace varnholm::win32
{

int StartSdlSubsystem(std::uint32_t flags)
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(flags);
}

}  // namespace varnholm::win32
