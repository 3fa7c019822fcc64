#pragma once
// Event objects as the rest of the platform layer sees them.

#include "windows_base.h"

namespace varnholm::win32
{

/// True when the handle names a live event made by CreateEventA.
bool IsEvent(HANDLE handle);

/// Destroys an event made by CreateEventA; false when the handle is not one.
/// CloseHandle forwards event handles here.
bool CloseEvent(HANDLE handle);

}  // namespace varnholm::win32
