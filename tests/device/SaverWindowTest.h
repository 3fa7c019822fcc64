/*
 * A gtest fixture that gives each test a visible 400x300 popup window and an Application to drive
 * it. SetUp registers the in-process d3d9 and dinput8 libraries and a window class whose procedure
 * forwards every message to CurrentApplication. A test calls SetSaverMode to build the device,
 * then feeds input with the Push helpers and PumpMessages. TearDown releases the device before
 * destroying the window and unregistering the class.
 */
#pragma once
// An Application on a real stand-in window with its device made as the saver
// asks for it, and input handed to SDL as the window system would hand it,
// from where it takes the same way as a user's.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "d3d9.h"
#include "d3d9_testing.h"
#include "device/Application.h"
#include "device/CurrentDevice.h"
#include "platform/d3d9/in_process_library.h"
#include "platform/dinput8/in_process_library.h"
#include "windows.h"

class SaverWindowTest : public ::testing::Test
{
protected:
    static constexpr char kClassName[] = "SaverWindowTest";

    // Messages that arrive while CurrentApplication is null get default handling, so the window
    // can exist before any application is current.
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (CurrentApplication != nullptr)
            return CurrentApplication->MsgProc(window, message, wParam, lParam);
        return DefWindowProcA(window, message, wParam, lParam);
    }

    void SetUp() override
    {
        varnholm::d3d9::RegisterInProcessLibrary();
        varnholm::dinput8::RegisterInProcessLibrary();

        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &WindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kClassName;
        // TearDown unregisters the class after each test, so this registration can succeed again
        // in the next test's SetUp.
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        window = CreateWindowExA(0, kClassName, "varnholm3d", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override
    {
        varnholm::testing::ClearDirect3DFaults();
        // The device goes before its window.
        application.ReleaseDevice();
        // gtest runs TearDown even when SetUp stopped at a failed ASSERT, so window can still be
        // null here.
        if (window != nullptr)
            DestroyWindow(window);
        UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
    }

    // The saver's full-screen choice: the desktop mode with 2x multisampling,
    // and without multisampling when the device refuses it.
    void SetSaverMode()
    {
        // A failed ASSERT only returns from this helper. The calling test keeps running unless it
        // checks for a fatal failure.
        ASSERT_TRUE(application.Create(GetModuleHandleA(nullptr), window));
        DeviceSettings request;
        request.matchFlags = MatchMultiSample;
        request.multiSampleType = D3DMULTISAMPLE_2_SAMPLES;
        request.multiSampleQuality = 0;
        DeviceSettings fallback = request;
        // The fallback is copied before the search below, so nothing FindBestSettings does to
        // request can reach it. It keeps every field of request except the MatchMultiSample bit.
        fallback.matchFlags &= ~static_cast<std::uint32_t>(MatchMultiSample);
        // When no settings match, SetMode runs with whatever settings the application already
        // holds, and a failure there leads to the fallback.
        if (application.GetEnumeration().FindBestSettings(request))
            application.SetDeviceSettings(request);
        if (!application.SetMode(true))
        {
            ASSERT_TRUE(application.GetEnumeration().FindBestSettings(fallback));
            application.SetDeviceSettings(fallback);
            ASSERT_TRUE(application.SetMode(true));
        }
        // A successful mode switch is expected to have published the device through the
        // CurrentDevice global.
        ASSERT_NE(CurrentDevice, nullptr);
    }

    HWND window = nullptr;
    Application application;
};

// Builds the key event in the form SDL delivers it. sym is looked up from the scancode through the
// current keymap. SDL_PushEvent returns 1 on success, 0 when a filter drops the event, and a
// negative value on error.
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
    // Each press counts as one click, so no double-click is ever reported.
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// The absolute position and the relative move are set separately. The caller must keep them
// consistent with earlier motion events.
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

// The message loop's part of a frame: every waiting message to the window procedure.
inline void PumpMessages()
{
    MSG message;
    // With a null window, PeekMessageA takes messages for every window of this thread. It returns
    // at once when the queue is empty, so the loop never blocks.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    {
        // Turns key messages into character messages before dispatch, as a normal message loop
        // does.
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}
