// Key injection: keybd_event and SendInput put key messages into this
// program's own queue (and input stream), never into other programs.

#include <SDL.h>

#include "event_translation.h"
#include "message_queue.h"
#include "window_table.h"

using namespace varnholm::win32;

namespace
{

// The scan code and extended flag Windows would report for a virtual key.
KeyNames NamesForVirtualKey(BYTE virtualKey)
{
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode)
    {
        const KeyNames names = KeyNamesFor(static_cast<SDL_Scancode>(scancode), true);
        if (names.virtualKey == virtualKey)
        {
            return names;
        }
    }
    return KeyNames{virtualKey, 0, false};
}

void InjectKey(WORD virtualKey, WORD scanCode, DWORD flags)
{
    KeyNames names = NamesForVirtualKey(static_cast<BYTE>(virtualKey));
    if (scanCode != 0)
    {
        names.scanCode = static_cast<BYTE>(scanCode);
    }
    if (flags & KEYEVENTF_EXTENDEDKEY)
    {
        names.extended = true;
    }
    const bool down = (flags & KEYEVENTF_KEYUP) == 0;
    const bool repeat = down && IsVirtualKeyDown(names.virtualKey);
    const WindowMessage message{down ? WM_KEYDOWN : WM_KEYUP, names.virtualKey,
                                KeyMessageLParam(names, down, repeat, false)};
    DeliverInput(KeyboardTarget(), message, timeGetTime(), 0, 0);
}

}  // namespace

void keybd_event(BYTE virtualKey, BYTE scanCode, DWORD flags, ULONG_PTR)
{
    InjectKey(virtualKey, scanCode, flags);
}

UINT SendInput(UINT count, LPINPUT inputs, int size)
{
    if (inputs == nullptr || size != static_cast<int>(sizeof(INPUT)))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UINT injected = 0;
    for (; injected < count; ++injected)
    {
        const INPUT& input = inputs[injected];
        if (input.type != INPUT_KEYBOARD ||
            (input.ki.dwFlags & (KEYEVENTF_UNICODE | KEYEVENTF_SCANCODE)) != 0)
        {
            SetLastError(ERROR_INVALID_PARAMETER);  // only virtual-key keyboard input is supported
            break;
        }
        InjectKey(input.ki.wVk, input.ki.wScan, input.ki.dwFlags);
    }
    return injected;
}
