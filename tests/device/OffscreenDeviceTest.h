#pragma once
// A fixture for tests on the real stand-ins: the in-process Direct3D 9 and
// DirectInput 8 libraries, a window whose messages go to the application, and
// an Application with its device made as the saver asks for it.

#include <gtest/gtest.h>

#include <cstdint>

#include "d3d9.h"
#include "d3d9_testing.h"
#include "device/Application.h"
#include "platform/d3d9/in_process_library.h"
#include "platform/dinput8/in_process_library.h"
#include "windows.h"

class OffscreenDeviceTest : public ::testing::Test
{
protected:
    static constexpr char kClassName[] = "OffscreenDeviceTest";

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
        if (window != nullptr)
            DestroyWindow(window);
        UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
    }

    // The saver's full-screen choice: the desktop mode with 2x multisampling,
    // and without multisampling when the device refuses it.
    void SetSaverMode()
    {
        ASSERT_TRUE(application.Create(GetModuleHandleA(nullptr), window));
        DeviceSettings request;
        request.matchFlags = MatchMultiSample;
        request.multiSampleType = D3DMULTISAMPLE_2_SAMPLES;
        request.multiSampleQuality = 0;
        DeviceSettings fallback = request;
        fallback.matchFlags &= ~static_cast<std::uint32_t>(MatchMultiSample);
        if (application.GetEnumeration().FindBestSettings(request))
            application.SetDeviceSettings(request);
        if (!application.SetMode(true))
        {
            ASSERT_TRUE(application.GetEnumeration().FindBestSettings(fallback));
            application.SetDeviceSettings(fallback);
            ASSERT_TRUE(application.SetMode(true));
        }
        ASSERT_NE(CurrentDevice, nullptr);
    }

    HWND window = nullptr;
    Application application;
};
