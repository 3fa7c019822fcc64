#pragma once
// Feeds the window system's translated input stream to the DirectInput devices.

#include "platform/win32/event_translation.h"

namespace varnholm::dinput8
{

/// Hands one translated message to the devices: key presses and releases
/// (repeats are dropped; the DIK code is the scan code with 0x80 for extended
/// keys), relative mouse motion, buttons, the wheel, and focus changes of the
/// record's window. Other messages are ignored.
void FeedInputRecord(const win32::InputRecord& record);

/// Subscribes FeedInputRecord to the window system's input stream, once per process.
void ConnectInputStream();

}  // namespace varnholm::dinput8
