#pragma once
// Internals of the event objects, shared with the rest of the input stand-in.

#include "synchapi.h"

namespace varnholm::dinput8
{

/// True when the handle names a live event made by CreateEventA.
bool IsEvent(HANDLE handle);

/// Destroys an event made by CreateEventA. False when the handle is not one.
/// The kernel's CloseHandle forwards event handles here.
bool CloseEvent(HANDLE handle);

}  // namespace varnholm::dinput8
