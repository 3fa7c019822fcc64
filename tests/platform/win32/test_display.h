#pragma once
// The tests' own connections to an X server, tried again as the program's
// are (platform/win32/connection_retry.h): a server that resets after its
// last client left drops the connections that arrive meanwhile.

#include <X11/Xlib.h>

#include "platform/win32/connection_retry.h"

namespace test_display
{

// XOpenDisplay, tried again for a while when a display is named; null when
// no connection could be made.
inline Display* OpenX(const char* name = nullptr)
{
    Display* display = nullptr;
    const auto open = [&] { return (display = XOpenDisplay(name)) != nullptr; };
    if (varnholm::win32::XDisplayNamed(name))
    {
        varnholm::win32::RetryConnection(open);
    }
    else
    {
        open();
    }
    return display;
}

}  // namespace test_display
