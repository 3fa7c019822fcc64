#pragma once
// The translation of SDL events into the window messages Windows would send,
// shared by the message queue and the DirectInput stand-in. Everything here
// is a pure function of its arguments.

#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "windows.h"

namespace varnholm::win32
{

// One window message without its window.
struct WindowMessage
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Client sizes the program itself gave a window (SetWindowPos, MoveWindow,
// the device's switch to or from full screen) that SDL has not reported back
// yet, oldest first. A size change to one of them is the program's own.
struct ProgramSizes
{
    static constexpr std::size_t Capacity = 4;
    std::array<SIZE, Capacity> sizes{};
    std::size_t count = 0;

    // Notes a size (unless it is the newest already: SDL folds a size report
    // still waiting into a newer one of the same window, so one size told
    // twice in a row comes back once); the oldest is forgotten when every
    // place is taken.
    void Add(SIZE size);
    bool Contains(LONG width, LONG height) const;
    // Forgets the size and every one noted before it; false when it is not
    // one the program asked for.
    bool Consume(LONG width, LONG height);
};

// What a window's messages have told it about the input focus. A window
// never told (a server without a window manager may never give the focus)
// counts as in front, as it does for the input devices.
enum class FocusTold
{
    Nothing,
    Gained,  // WM_SETFOCUS, and no WM_KILLFOCUS since
    Lost     // WM_KILLFOCUS, and no WM_SETFOCUS since
};

// What the translation needs to know besides the event itself.
struct InputContext
{
    SDL_Keymod keyModifiers = KMOD_NONE;  // modifiers held before the event
    Uint32 mouseButtons = 0;              // SDL_BUTTON_*MASK held before the event
    int clientWidth = 0;                  // the window's client size, for WM_SIZE
    int clientHeight = 0;
    bool doubleClicks = false;  // the window's class has CS_DBLCLKS
    bool topLevel = false;      // a top-level window of ours: a click activates it after a focus loss
    FocusTold focus = FocusTold::Nothing;
    ProgramSizes programSizes;  // the window's own size changes not reported yet
};

// The messages one SDL event becomes, in the order Windows sends them.
struct TranslatedEvent
{
    Uint32 sdlWindowId = 0;  // the SDL window the event belongs to (0: the focused window)
    DWORD time = 0;          // the event's time stamp in milliseconds
    std::array<WindowMessage, 3> messages{};
    int count = 0;
    // The first `sent` messages go to the window at once, before the others
    // are queued: the activation a click brings, which Windows sends before
    // it hands out the click itself.
    int sent = 0;
    // Mouse motion also carries the relative movement, which WM_MOUSEMOVE does not.
    int relativeX = 0;
    int relativeY = 0;
};

// A key as Windows names it: virtual key, scan code (set 1) and whether it is
// an extended key. The DirectInput key code is scanCode | (extended ? 0x80 : 0).
struct KeyNames
{
    BYTE virtualKey = 0;
    BYTE scanCode = 0;
    bool extended = false;
};

// The Windows names of an SDL key; virtualKey 0 for keys Windows has no name for.
// The number-pad digits name VK_NUMPAD0..9 only while Num Lock is on.
KeyNames KeyNamesFor(SDL_Scancode scancode, bool numLock);

// The messages Windows sends for an SDL event (count 0 for events it ignores).
TranslatedEvent TranslateSdlEvent(const SDL_Event& event, const InputContext& context);

// The context after the event: modifiers and mouse buttons held.
void UpdateInputContext(InputContext& context, const SDL_Event& event);

// The character WM_CHAR carries for a key typed on a US keyboard layout, or 0.
int CharacterForKey(BYTE virtualKey, bool shift, bool capsLock, bool control);

// The lParam of a key message: repeat count 1, scan code, extended flag, Alt
// context, previous state and transition.
LPARAM KeyMessageLParam(const KeyNames& key, bool down, bool repeat, bool altHeld);

// --- The translated event stream --------------------------------------------
// Every message the queue makes from an SDL event or an injected key is also
// handed to each subscriber (the DirectInput stand-in) with its window, in the
// order the queue receives them.
struct InputRecord
{
    HWND window;
    WindowMessage message;
    DWORD time;
    int relativeX;
    int relativeY;
};
using InputSubscriber = std::function<void(const InputRecord&)>;

// Adds a subscriber; returns its id for Unsubscribe.
int SubscribeInput(InputSubscriber subscriber);
void UnsubscribeInput(int id);

}  // namespace varnholm::win32
