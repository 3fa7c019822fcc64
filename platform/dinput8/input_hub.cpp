/*
 * A process-wide singleton that holds the current key and mouse-button state, numbers each input
 * event, and forwards it to every registered, acquired device of the matching kind. Each public
 * entry point holds lock_ for its whole run, so device delivery happens under the hub lock. The
 * *Locked members expect the caller to already hold Lock(). Focus changes update the focused
 * window and the set of windows ever focused, then strip acquisition from foreground devices whose
 * window no longer counts as foreground.
 */
#include "platform/dinput8/input_hub.h"

#include <algorithm>

#include "platform/dinput8/device.h"

namespace varnholm::dinput8
{

InputHub& InputHub::Instance()
{
    // A function-local static, built on first use with thread-safe initialization.
    static InputHub hub;
    return hub;
}

void InputHub::KeyChanged(BYTE scanCode, bool down, DWORD time)
{
    std::lock_guard guard(lock_);
    // The state is stored even when no keyboard is acquired, so KeysLocked always shows each key
    // as it is now.
    keys_[scanCode] = down ? 0x80 : 0;
    // One number per input event, shared by every device that receives it. The pre-increment makes
    // the first event 1.
    const DWORD sequence = ++sequence_;
    for (Device* device : devices_)
    {
        if (device->Kind() == DeviceKind::Keyboard && device->IsAcquired())
        {
            device->DeliverKey(scanCode, down, time, sequence);
        }
    }
}

void InputHub::MouseMoved(LONG dx, LONG dy, DWORD time)
{
    // Zero motion returns before locking and uses no sequence number.
    if (dx == 0 && dy == 0)
    {
        return;
    }
    std::lock_guard guard(lock_);
    const DWORD sequence = ++sequence_;
    for (Device* device : devices_)
    {
        if (device->Kind() == DeviceKind::Mouse && device->IsAcquired())
        {
            device->DeliverMotion(dx, dy, time, sequence);
        }
    }
}

void InputHub::WheelTurned(LONG dz, DWORD time)
{
    if (dz == 0)
    {
        return;
    }
    std::lock_guard guard(lock_);
    const DWORD sequence = ++sequence_;
    for (Device* device : devices_)
    {
        if (device->Kind() == DeviceKind::Mouse && device->IsAcquired())
        {
            device->DeliverWheel(dz, time, sequence);
        }
    }
}

void InputHub::MouseButtonChanged(int button, bool down, DWORD time)
{
    // Indices outside 0 to 7 are dropped before locking. For example, -1 or 8 changes nothing.
    if (button < 0 || button >= static_cast<int>(buttons_.size()))
    {
        return;
    }
    std::lock_guard guard(lock_);
    buttons_[button] = down ? 0x80 : 0;
    const DWORD sequence = ++sequence_;
    for (Device* device : devices_)
    {
        if (device->Kind() == DeviceKind::Mouse && device->IsAcquired())
        {
            device->DeliverButton(button, down, time, sequence);
        }
    }
}

void InputHub::FocusChanged(HWND window, bool gained)
{
    std::lock_guard guard(lock_);
    // Example: window A gains the focus, so focused_ is A and the set is {A}. When A loses it,
    // focused_ becomes null, but A stays in the set, so A stops counting as foreground.
    if (gained)
    {
        focused_ = window;
        everFocused_.insert(window);
    }
    else if (focused_ == window)
    {
        focused_ = nullptr;
    }
    // Even a window that never had the focus joins the set on a loss, so from then on it is
    // foreground only while focused.
    if (!gained)
    {
        // A window that has had the focus once is no longer foreground without it.
        everFocused_.insert(window);
    }
    for (Device* device : devices_)
    {
        // Only acquired devices at foreground level are checked. A device whose window still has
        // the focus keeps its acquisition.
        if (device->IsAcquired() && device->IsForegroundLevel() && !IsForegroundLocked(device->Window()))
        {
            device->LoseAcquisition();
        }
    }
}

bool InputHub::IsForegroundLocked(HWND window) const
{
    // A window that has never been focused counts as foreground.
    return window == focused_ || !everFocused_.contains(window);
}

void InputHub::RegisterLocked(Device* device)
{
    devices_.push_back(device);
}

void InputHub::UnregisterLocked(Device* device)
{
    // std::erase removes every copy of the pointer, so a duplicate registration leaves nothing
    // behind.
    std::erase(devices_, device);
}

}  // namespace varnholm::dinput8
