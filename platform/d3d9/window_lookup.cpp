#include "platform/d3d9/window_lookup.h"

namespace varnholm::d3d9
{
namespace
{
WindowResolver currentResolver = nullptr;
}

WindowResolver SetWindowResolver(WindowResolver resolver)
{
    WindowResolver previous = currentResolver;
    currentResolver = resolver;
    return previous;
}

SDL_Window* ResolveWindow(HWND window)
{
    return currentResolver != nullptr ? currentResolver(window) : nullptr;
}

}  // namespace varnholm::d3d9
