#pragma once
// The input that reaches DirectInput: key, mouse and focus changes, fed from
// the window system's event translation and handed to every acquired device.

#include <array>
#include <mutex>
#include <set>
#include <vector>

#include "dinput.h"

namespace varnholm::dinput8
{

class Device;

class InputHub
{
public:
    static InputHub& Instance();

    /// A key went down or up. The caller has already dropped key repeats.
    void KeyChanged(BYTE scanCode, bool down, DWORD time);
    /// The mouse moved by a relative amount.
    void MouseMoved(LONG dx, LONG dy, DWORD time);
    /// The wheel turned; one notch is 120.
    void WheelTurned(LONG dz, DWORD time);
    /// Button 0 left, 1 right, 2 middle, 3 and up the extra buttons.
    void MouseButtonChanged(int button, bool down, DWORD time);
    /// A window gained or lost the keyboard focus. Foreground devices of a
    /// window that loses it lose their acquisition.
    void FocusChanged(HWND window, bool gained);

    // Everything below expects the caller to hold Lock().
    std::mutex& Lock() { return lock_; }
    /// A window is foreground while it has the focus, and also when it has never
    /// received the focus at all (a bare X server has no window manager to give it).
    bool IsForegroundLocked(HWND window) const;
    void RegisterLocked(Device* device);
    void UnregisterLocked(Device* device);
    const std::array<BYTE, 256>& KeysLocked() const { return keys_; }
    const std::array<BYTE, 8>& ButtonsLocked() const { return buttons_; }

private:
    std::mutex lock_;
    std::vector<Device*> devices_;
    std::array<BYTE, 256> keys_{};
    std::array<BYTE, 8> buttons_{};
    DWORD sequence_ = 0;
    HWND focused_ = nullptr;
    std::set<HWND> everFocused_;
};

}  // namespace varnholm::dinput8
