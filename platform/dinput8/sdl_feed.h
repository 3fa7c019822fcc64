#pragma once
// Feeds SDL's input events to the DirectInput devices.

#include <SDL2/SDL_events.h>

#include "windows_base.h"

namespace varnholm::dinput8
{

/// Hands one SDL event to the devices: key presses and releases (repeats are
/// dropped), mouse motion, buttons and wheel, and focus changes of the given
/// window (the window the event belongs to). Other events are ignored.
void FeedSdlEvent(const SDL_Event& event, HWND window);

}  // namespace varnholm::dinput8
