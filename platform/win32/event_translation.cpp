// SDL events to window messages.

#include "event_translation.h"

#include <algorithm>

namespace varnholm::win32
{

namespace
{

// The right Control and Alt keys share their virtual keys with the left ones and differ only by
// the extended flag. The number pad's Enter likewise shares VK_RETURN with Return.
struct KeyRow
{
    SDL_Scancode sdl;
    BYTE virtualKey;
    BYTE scanCode;
    bool extended;
};

// SDL scan code -> Windows virtual key, set-1 scan code and extended flag.
constexpr KeyRow keyRows[] = {
    {SDL_SCANCODE_A, 'A', 0x1E, false},
    {SDL_SCANCODE_B, 'B', 0x30, false},
    {SDL_SCANCODE_C, 'C', 0x2E, false},
    {SDL_SCANCODE_D, 'D', 0x20, false},
    {SDL_SCANCODE_E, 'E', 0x12, false},
    {SDL_SCANCODE_F, 'F', 0x21, false},
    {SDL_SCANCODE_G, 'G', 0x22, false},
    {SDL_SCANCODE_H, 'H', 0x23, false},
    {SDL_SCANCODE_I, 'I', 0x17, false},
    {SDL_SCANCODE_J, 'J', 0x24, false},
    {SDL_SCANCODE_K, 'K', 0x25, false},
    {SDL_SCANCODE_L, 'L', 0x26, false},
    {SDL_SCANCODE_M, 'M', 0x32, false},
    {SDL_SCANCODE_N, 'N', 0x31, false},
    {SDL_SCANCODE_O, 'O', 0x18, false},
    {SDL_SCANCODE_P, 'P', 0x19, false},
    {SDL_SCANCODE_Q, 'Q', 0x10, false},
    {SDL_SCANCODE_R, 'R', 0x13, false},
    {SDL_SCANCODE_S, 'S', 0x1F, false},
    {SDL_SCANCODE_T, 'T', 0x14, false},
    {SDL_SCANCODE_U, 'U', 0x16, false},
    {SDL_SCANCODE_V, 'V', 0x2F, false},
    {SDL_SCANCODE_W, 'W', 0x11, false},
    {SDL_SCANCODE_X, 'X', 0x2D, false},
    {SDL_SCANCODE_Y, 'Y', 0x15, false},
    {SDL_SCANCODE_Z, 'Z', 0x2C, false},
    {SDL_SCANCODE_1, '1', 0x02, false},
    {SDL_SCANCODE_2, '2', 0x03, false},
    {SDL_SCANCODE_3, '3', 0x04, false},
    {SDL_SCANCODE_4, '4', 0x05, false},
    {SDL_SCANCODE_5, '5', 0x06, false},
    {SDL_SCANCODE_6, '6', 0x07, false},
    {SDL_SCANCODE_7, '7', 0x08, false},
    {SDL_SCANCODE_8, '8', 0x09, false},
    {SDL_SCANCODE_9, '9', 0x0A, false},
    {SDL_SCANCODE_0, '0', 0x0B, false},
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false},
    {SDL_SCANCODE_TAB, VK_TAB, 0x0F, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D, false},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B, false},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B, false},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2, 0x56, false},  // VK_OEM_102
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28, false},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29, false},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33, false},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34, false},
    {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false},
    {SDL_SCANCODE_F1, VK_F1, 0x3B, false},
    {SDL_SCANCODE_F2, VK_F2, 0x3C, false},
    {SDL_SCANCODE_F3, VK_F3, 0x3D, false},
    {SDL_SCANCODE_F4, VK_F4, 0x3E, false},
    {SDL_SCANCODE_F5, VK_F5, 0x3F, false},
    {SDL_SCANCODE_F6, VK_F6, 0x40, false},
    {SDL_SCANCODE_F7, VK_F7, 0x41, false},
    {SDL_SCANCODE_F8, VK_F8, 0x42, false},
    {SDL_SCANCODE_F9, VK_F9, 0x43, false},
    {SDL_SCANCODE_F10, VK_F10, 0x44, false},
    {SDL_SCANCODE_F11, VK_F11, 0x57, false},
    {SDL_SCANCODE_F12, VK_F12, 0x58, false},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46, false},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, true},  // DirectInput: 0xC5
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true},
    {SDL_SCANCODE_HOME, VK_HOME, 0x47, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true},
    {SDL_SCANCODE_END, VK_END, 0x4F, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true},
    {SDL_SCANCODE_UP, VK_UP, 0x48, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, false},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true},
    {SDL_SCANCODE_KP_1, VK_NUMPAD1, 0x4F, false},
    {SDL_SCANCODE_KP_2, VK_NUMPAD2, 0x50, false},
    {SDL_SCANCODE_KP_3, VK_NUMPAD3, 0x51, false},
    {SDL_SCANCODE_KP_4, VK_NUMPAD4, 0x4B, false},
    {SDL_SCANCODE_KP_5, VK_NUMPAD5, 0x4C, false},
    {SDL_SCANCODE_KP_6, VK_NUMPAD6, 0x4D, false},
    {SDL_SCANCODE_KP_7, VK_NUMPAD7, 0x47, false},
    {SDL_SCANCODE_KP_8, VK_NUMPAD8, 0x48, false},
    {SDL_SCANCODE_KP_9, VK_NUMPAD9, 0x49, false},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0, 0x52, false},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53, false},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D, true},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D, false},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A, false},
    {SDL_SCANCODE_LALT, VK_MENU, 0x38, false},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0x5B, true},
    {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D, true},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36, false},
    {SDL_SCANCODE_RALT, VK_MENU, 0x38, true},
    {SDL_SCANCODE_RGUI, VK_RWIN, 0x5C, true},
};

// Without Num Lock the number pad is a second set of navigation keys.
BYTE NumberPadNavigationKey(BYTE numberPadKey)
{
    // Called only for the number pad's digit and period keys when Num Lock is off. Any key it does
    // not list comes back unchanged.
    switch (numberPadKey)
    {
        case VK_NUMPAD0:
            return VK_INSERT;
        case VK_NUMPAD1:
            return VK_END;
        case VK_NUMPAD2:
            return VK_DOWN;
        case VK_NUMPAD3:
            return VK_NEXT;
        case VK_NUMPAD4:
            return VK_LEFT;
        case VK_NUMPAD5:
            return VK_CLEAR;
        case VK_NUMPAD6:
            return VK_RIGHT;
        case VK_NUMPAD7:
            return VK_HOME;
        case VK_NUMPAD8:
            return VK_UP;
        case VK_NUMPAD9:
            return VK_PRIOR;
        case VK_DECIMAL:
            return VK_DELETE;
        default:
            return numberPadKey;
    }
}

// Both Shift keys fall under KMOD_SHIFT and both Control keys under KMOD_CTRL. Alt has no MK_ flag
// and is not reported.
WPARAM MouseKeyState(Uint32 buttons, SDL_Keymod modifiers)
{
    WPARAM state = 0;
    if (buttons & SDL_BUTTON_LMASK)
        state |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK)
        state |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK)
        state |= MK_MBUTTON;
    if (modifiers & KMOD_SHIFT)
        state |= MK_SHIFT;
    if (modifiers & KMOD_CTRL)
        state |= MK_CONTROL;
    return state;
}

Uint32 ButtonMask(Uint8 button)
{
    // SDL_BUTTON(n) is 1 shifted left by n-1, so button 3 (middle) gives 4. Numbers outside 1..32
    // would shift out of range, so they give 0 instead.
    return button >= 1 && button <= 32 ? SDL_BUTTON(button) : 0;
}

// WM_MOUSEMOVE and the button messages carry the position as two unsigned
// 16-bit words, so a position left of or above the window wraps.
LPARAM PositionLParam(Sint32 x, Sint32 y)
{
    // For example, x = -5 becomes the word 65531; readers that sign-extend the low word get -5
    // back.
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

void Add(TranslatedEvent& result, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages are kept in the order they are added, which is the order they are meant to be
    // delivered.
    result.messages[static_cast<std::size_t>(result.count++)] = {message, wParam, lParam};
}

// A click on a top-level window that lost the focus activates it first.
void ActivateForClick(TranslatedEvent& result)
{
    Add(result, WM_ACTIVATE, WA_CLICKACTIVE, 0);
    Add(result, WM_SETFOCUS, 0, 0);
    // sent becomes the number of messages added so far, which is two when this runs first.
    result.sent = result.count;
}

// Scan codes missing from the table produce no message. The Alt key itself counts as held, so
// pressing or releasing Alt alone gives a system key message even when keyModifiers does not show
// Alt.
void TranslateKey(const SDL_KeyboardEvent& key, const InputContext& context, TranslatedEvent& result)
{
    const KeyNames names = KeyNamesFor(key.keysym.scancode, (key.keysym.mod & KMOD_NUM) != 0);
    if (names.virtualKey == 0)
    {
        return;
    }
    const bool down = key.state == SDL_PRESSED;
    const bool altHeld = (context.keyModifiers & KMOD_ALT) != 0 || names.virtualKey == VK_MENU;
    const bool controlHeld = (context.keyModifiers & KMOD_CTRL) != 0;
    // Alt (without Control) and F10 make system keys, as on Windows.
    const bool system = (altHeld && !controlHeld) || names.virtualKey == VK_F10;
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    Add(result, message, names.virtualKey,
        KeyMessageLParam(names, down, key.repeat != 0, altHeld && !controlHeld));
}

void TranslateWindowEvent(const SDL_WindowEvent& window, const InputContext& context, TranslatedEvent& result)
{
    // Maximize and restore events carry no size, so their WM_SIZE uses the client size held in the
    // context.
    const LPARAM clientSize = MAKELPARAM(context.clientWidth, context.clientHeight);
    // Focus changes the window's messages already told are not told again.
    // WM_EXITSIZEMOVE ends a move or size loop a user drives; the program's
    // own size changes, minimizing, maximizing and restoring send WM_SIZE only.
    switch (window.event)
    {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (context.focus != FocusTold::Gained)
            {
                Add(result, WM_ACTIVATE, WA_ACTIVE, 0);
                Add(result, WM_SETFOCUS, 0, 0);
            }
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (context.focus != FocusTold::Lost)
            {
                Add(result, WM_ACTIVATE, WA_INACTIVE, 0);
                Add(result, WM_KILLFOCUS, 0, 0);
            }
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // A size the program requested itself matches an entry in programSizes, so it gets
            // WM_SIZE without WM_EXITSIZEMOVE. Contains leaves the entry in place.
            Add(result, WM_SIZE, SIZE_RESTORED, MAKELPARAM(window.data1, window.data2));
            if (!context.programSizes.Contains(window.data1, window.data2))
            {
                Add(result, WM_EXITSIZEMOVE, 0, 0);
            }
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            Add(result, WM_SIZE, SIZE_MINIMIZED, 0);
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            Add(result, WM_SIZE, SIZE_MAXIMIZED, clientSize);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            Add(result, WM_SIZE, SIZE_RESTORED, clientSize);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            Add(result, WM_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            Add(result, WM_PAINT, 0, 0);
            break;
        default:
            break;
    }
}

}  // namespace

// Keeps the sizes the program requested, oldest first.
void ProgramSizes::Add(SIZE size)
{
    // The same size reported twice in a row reaches the queue once: SDL
    // drops a waiting size report of a window when it takes in a newer one.
    if (count > 0 && sizes[count - 1].cx == size.cx && sizes[count - 1].cy == size.cy)
    {
        return;
    }
    // When full, the oldest entry is shifted out to make room, so only the newest Capacity
    // requests are remembered.
    if (count == Capacity)
    {
        std::copy(sizes.begin() + 1, sizes.end(), sizes.begin());
        --count;
    }
    sizes[count++] = size;
}

bool ProgramSizes::Contains(LONG width, LONG height) const
{
    // Only the first count entries are live; the rest of the array is ignored.
    return std::any_of(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(count),
                       [&](const SIZE& size) { return size.cx == width && size.cy == height; });
}

// Removes the matching entry and every older one before it. For example, [a, b, c] consuming b
// leaves [c] with count 1, because reports of those older requests are no longer expected.
bool ProgramSizes::Consume(LONG width, LONG height)
{
    const auto end = sizes.begin() + static_cast<std::ptrdiff_t>(count);
    const auto found = std::find_if(sizes.begin(), end,
                                    [&](const SIZE& size) { return size.cx == width && size.cy == height; });
    if (found == end)
    {
        return false;
    }
    const auto kept = std::copy(found + 1, end, sizes.begin());
    count = static_cast<std::size_t>(kept - sizes.begin());
    return true;
}

// A linear search of the table. An unknown scan code returns value-initialised names, whose
// virtualKey of 0 tells TranslateKey to drop the key.
KeyNames KeyNamesFor(SDL_Scancode scancode, bool numLock)
{
    const auto row = std::find_if(std::begin(keyRows), std::end(keyRows),
                                  [scancode](const KeyRow& r) { return r.sdl == scancode; });
    if (row == std::end(keyRows))
    {
        return {};
    }
    KeyNames names{row->virtualKey, row->scanCode, row->extended};
    // This relies on SDL's scan codes running in one block from KP_1 through KP_PERIOD. Only the
    // virtual key changes; scan code and extended flag stay as in the table.
    if (!numLock && scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_PERIOD)
    {
        names.virtualKey = NumberPadNavigationKey(names.virtualKey);
    }
    return names;
}

LPARAM KeyMessageLParam(const KeyNames& key, bool down, bool repeat, bool altHeld)
{
    // For a first press of a non-extended key with scan code s and no Alt, the result is 1 | s <<
    // 16. A release of the same key also sets bits 30 and 31.
    DWORD bits = 1;  // repeat count
    bits |= static_cast<DWORD>(key.scanCode) << 16;
    if (key.extended)
        bits |= 1u << 24;
    if (altHeld)
        bits |= 1u << 29;
    if (!down || repeat)
        bits |= 1u << 30;  // the key was down before
    if (!down)
        bits |= 1u << 31;  // transition: released
    return static_cast<LPARAM>(bits);
}

// Event types not handled below return an empty result with only time set. Each handled kind also
// records the SDL window it came from.
TranslatedEvent TranslateSdlEvent(const SDL_Event& event, const InputContext& context)
{
    TranslatedEvent result;
    result.time = event.common.timestamp;
    switch (event.type)
    {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            result.sdlWindowId = event.key.windowID;
            TranslateKey(event.key, context, result);
            break;
        case SDL_MOUSEMOTION:
            result.sdlWindowId = event.motion.windowID;
            result.relativeX = event.motion.xrel;
            result.relativeY = event.motion.yrel;
            Add(result, WM_MOUSEMOVE, MouseKeyState(event.motion.state, context.keyModifiers),
                PositionLParam(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        {
            const SDL_MouseButtonEvent& button = event.button;
            result.sdlWindowId = button.windowID;
            const bool down = button.state == SDL_PRESSED;
            // Activation comes first, and only for a top-level window whose last told focus was
            // Lost.
            if (down && context.topLevel && context.focus == FocusTold::Lost)
            {
                ActivateForClick(result);
            }
            // Buttons other than left, right and middle add no button message, but activation
            // messages added above are kept.
            UINT base = 0;  // the button's WM_*BUTTONDOWN; up is +1, double click +2
            if (button.button == SDL_BUTTON_LEFT)
                base = WM_LBUTTONDOWN;
            else if (button.button == SDL_BUTTON_RIGHT)
                base = WM_RBUTTONDOWN;
            else if (button.button == SDL_BUTTON_MIDDLE)
                base = WM_MBUTTONDOWN;
            else
                break;
            // Windows reports the button state after the change.
            const Uint32 after = down ? (context.mouseButtons | ButtonMask(button.button))
                                      : (context.mouseButtons & ~ButtonMask(button.button));
            // For example, with left held and right pressed, after is left | right, giving
            // MK_LBUTTON | MK_RBUTTON in wParam.
            UINT message = down ? base : base + 1;
            // Only a second click becomes a double click. A third click, with clicks of 3, is a
            // plain down again.
            if (down && context.doubleClicks && button.clicks == 2)
            {
                message = base + 2;
            }
            Add(result, message, MouseKeyState(after, context.keyModifiers),
                PositionLParam(button.x, button.y));
            break;
        }
        case SDL_MOUSEWHEEL:
        {
            result.sdlWindowId = event.wheel.windowID;
            int steps = event.wheel.y;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                steps = -steps;
            // Each step is 120 units, placed in the high word as a signed value. For example, y =
            // -2 gives -240, stored as the word 65296. Events with a y of 0, such as
            // horizontal-only scrolling, add nothing.
            const WPARAM wParam = MAKEWPARAM(MouseKeyState(context.mouseButtons, context.keyModifiers),
                                             static_cast<WORD>(static_cast<SHORT>(steps * 120)));
            // The wheel message carries no position we know in screen terms here; 0, 0.
            if (steps != 0)
                Add(result, WM_MOUSEWHEEL, wParam, 0);
            break;
        }
        case SDL_WINDOWEVENT:
            result.sdlWindowId = event.window.windowID;
            TranslateWindowEvent(event.window, context, result);
            break;
        default:
            break;
    }
    return result;
}

// Carries modifier and button state from one event to the next. Motion replaces the button mask
// with SDL's whole state, while button events set or clear a single bit.
void UpdateInputContext(InputContext& context, const SDL_Event& event)
{
    switch (event.type)
    {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            context.keyModifiers = static_cast<SDL_Keymod>(event.key.keysym.mod);
            break;
        case SDL_MOUSEBUTTONDOWN:
            context.mouseButtons |= ButtonMask(event.button.button);
            break;
        case SDL_MOUSEBUTTONUP:
            context.mouseButtons &= ~ButtonMask(event.button.button);
            break;
        case SDL_MOUSEMOTION:
            context.mouseButtons = event.motion.state;
            break;
        default:
            break;
    }
}

// Produces the character for a key on a US layout, or 0 when the key has none.
int CharacterForKey(BYTE virtualKey, bool shift, bool capsLock, bool control)
{
    if (virtualKey >= 'A' && virtualKey <= 'Z')
    {
        // For example, Ctrl+C gives 3 and Ctrl+Z gives 26. With Control held, every key other than
        // a letter gives 0.
        if (control)
            return virtualKey - 'A' + 1;  // Ctrl+A is 1, as on Windows
        // Shift and Caps Lock cancel each other. For example, Q with Caps Lock and no Shift gives
        // 'Q', and with both gives 'q'.
        const bool upper = shift != capsLock;
        return upper ? virtualKey : virtualKey - 'A' + 'a';
    }
    if (control)
    {
        return 0;
    }
    if (virtualKey >= '0' && virtualKey <= '9')
    {
        static constexpr char shifted[] = ")!@#$%^&*(";
        // The string is indexed by digit, so '1' with Shift gives '!' and '0' with Shift gives
        // ')'.
        return shift ? shifted[virtualKey - '0'] : virtualKey;
    }
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9)
    {
        // Number pad digits ignore Shift.
        return '0' + (virtualKey - VK_NUMPAD0);
    }
    struct Punctuation
    {
        BYTE key;
        char plain;
        char shifted;
    };
    // Keys not listed here, such as function and arrow keys, give 0.
    static constexpr Punctuation punctuation[] = {
        {VK_SPACE, ' ', ' '},    {VK_RETURN, '\r', '\r'},  {VK_BACK, '\b', '\b'},     {VK_TAB, '\t', '\t'},
        {VK_ESCAPE, 27, 27},     {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PLUS, '=', '+'},   {VK_OEM_4, '[', '{'},
        {VK_OEM_6, ']', '}'},    {VK_OEM_5, '\\', '|'},    {VK_OEM_1, ';', ':'},      {VK_OEM_7, '\'', '"'},
        {VK_OEM_3, '`', '~'},    {VK_OEM_COMMA, ',', '<'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
        {VK_MULTIPLY, '*', '*'}, {VK_ADD, '+', '+'},       {VK_SUBTRACT, '-', '-'},   {VK_DIVIDE, '/', '/'},
        {VK_DECIMAL, '.', '.'},
    };
    for (const Punctuation& p : punctuation)
    {
        if (p.key == virtualKey)
        {
            return shift ? p.shifted : p.plain;
        }
    }
    return 0;
}

}  // namespace varnholm::win32
