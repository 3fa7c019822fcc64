#pragma once
// Input handed to SDL for one of our windows (platform/win32/pushed_events.h)
// and the frame's part that takes it to the input device.

#include "device/InputDevice.h"
#include "platform/win32/pushed_events.h"
#include "windows.h"

// One frame's input: the messages, the device state, both devices' batches.
inline void RunInput(InputDevice& input)
{
    PumpMessages();
    input.Update(0);
    input.ProcessEvents();
    input.ProcessEvents();
}
