#pragma once
// Keys, buttons, moves and focus changes handed to SDL as the window system
// would hand them for one of our windows; from there they take the same way
// as a user's. And the message loop that takes them to the window.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "windows.h"

inline void PushKey(Uint32 windowId, SDL_Scancode scancode, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.timestamp = SDL_GetTicks();
    event.key.windowID = windowId;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

inline void PushButton(Uint32 windowId, Uint8 button, bool down, int x, int y)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.timestamp = SDL_GetTicks();
    event.button.windowID = windowId;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

inline void PushMotion(Uint32 windowId, int x, int y, int dx, int dy)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.timestamp = SDL_GetTicks();
    event.motion.windowID = windowId;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// A window event of the window system: another program takes the input
// focus (SDL_WINDOWEVENT_FOCUS_LOST), or a new size is reported
// (SDL_WINDOWEVENT_SIZE_CHANGED, width and height), as SDL hands on a report
// it has not folded into another.
inline void PushWindowEvent(Uint32 windowId, SDL_WindowEventID kind, int data1 = 0, int data2 = 0)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.timestamp = SDL_GetTicks();
    event.window.windowID = windowId;
    event.window.event = static_cast<Uint8>(kind);
    event.window.data1 = data1;
    event.window.data2 = data2;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

inline void PushFocusLost(Uint32 windowId)
{
    PushWindowEvent(windowId, SDL_WINDOWEVENT_FOCUS_LOST);
}

// The message loop's part of a frame: every waiting message to the window procedure.
inline void PumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}
