#include "platform/d3d9/window_lookup.h"

#include "platform/win32/window_access.h"

namespace varnholm::d3d9
{
namespace
{
// The Windows stand-in's window table answers by default.
WindowResolver currentResolver = varnholm::win32::SdlWindowOf;
}  // namespace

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
