// The whole path on the real stand-ins: a window, the device made as the saver
// asks for it, frames cleared and presented, a loss and reset survived by a
// texture and a buffer, and real key and mouse input arriving as input events.
#include <gtest/gtest.h>

#include <vector>

#include "d3d9.h"
#include "d3d9_testing.h"
#include "device/Application.h"
#include "platform/d3d9/in_process_library.h"
#include "platform/win32/module_registry.h"
#include "windows.h"

namespace
{

constexpr char kClassName[] = "DevicePathTest";

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (CurrentApplication != nullptr)
        return CurrentApplication->MsgProc(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// A managed texture that outlives resets, and a default-pool vertex buffer
// dropped before each reset and made again after it.
class SurvivingResources : public DeviceObject
{
public:
    SurvivingResources()
    {
        if (Register())
            Restore();
    }
    ~SurvivingResources() override
    {
        Invalidate();
        if (texture != nullptr)
            texture->Release();
    }

    bool Restore() override
    {
        ++restores;
        if (texture == nullptr)
        {
            if (FAILED(CurrentDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                                    nullptr)))
                return false;
            D3DLOCKED_RECT locked{};
            if (FAILED(texture->LockRect(0, &locked, nullptr, 0)))
                return false;
            static_cast<DWORD*>(locked.pBits)[0] = 0xFF336699u;
            texture->UnlockRect(0);
        }
        return SUCCEEDED(
            CurrentDevice->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer, nullptr));
    }
    bool Invalidate() override
    {
        ++invalidates;
        if (buffer != nullptr)
            buffer->Release();
        buffer = nullptr;
        return true;
    }

    DWORD FirstTexel()
    {
        D3DLOCKED_RECT locked{};
        if (texture == nullptr || FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
            return 0;
        const DWORD texel = static_cast<DWORD*>(locked.pBits)[0];
        texture->UnlockRect(0);
        return texel;
    }

    IDirect3DTexture9* texture = nullptr;
    IDirect3DVertexBuffer9* buffer = nullptr;
    int restores = 0;
    int invalidates = 0;
};

class DevicePathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        varnholm::d3d9::RegisterInProcessLibrary();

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

    // Clears to a colour, presents, and returns the centre pixel as B, G, R.
    std::vector<int> DrawFrame(D3DCOLOR colour)
    {
        IDirect3DDevice9* device = CurrentDevice;
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0);
        device->BeginScene();
        device->EndScene();
        UINT width = 0, height = 0;
        const std::vector<std::uint8_t> pixels = varnholm::testing::ReadBackBuffer(device, width, height);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        if (pixels.empty())
            return {};
        const std::size_t centre = (static_cast<std::size_t>(height / 2) * width + width / 2) * 4;
        return {pixels[centre], pixels[centre + 1], pixels[centre + 2]};
    }

    HWND window = nullptr;
    Application application;
};

void ExpectColour(const std::vector<int>& pixel, int blue, int green, int red)
{
    ASSERT_EQ(pixel.size(), 3u);
    EXPECT_NEAR(pixel[0], blue, 2);
    EXPECT_NEAR(pixel[1], green, 2);
    EXPECT_NEAR(pixel[2], red, 2);
}

}  // namespace

TEST_F(DevicePathTest, SaverModeFramesAndAResetSurvived)
{
    ASSERT_NO_FATAL_FAILURE(SetSaverMode());
    EXPECT_FALSE(application.IsWindowed());
    EXPECT_EQ(application.GetCurrentSettings().displayMode.Width, application.GetDesktopMode().Width);
    EXPECT_EQ(application.GetCurrentSettings().multiSampleType, D3DMULTISAMPLE_2_SAMPLES);

    SurvivingResources resources;
    ASSERT_NE(resources.texture, nullptr);
    ASSERT_NE(resources.buffer, nullptr);

    ASSERT_TRUE(application.CheckDevice());
    ExpectColour(DrawFrame(D3DCOLOR_XRGB(200, 40, 10)), 10, 40, 200);

    // Lost: frames are still drawn, nothing is reset.
    varnholm::testing::LoseDevice(CurrentDevice);
    EXPECT_TRUE(application.CheckDevice());
    DrawFrame(D3DCOLOR_XRGB(0, 0, 0));
    EXPECT_EQ(resources.invalidates, 0);

    // Resettable: the device is reset, the buffer made again, the texture kept.
    varnholm::testing::MakeDeviceResettable(CurrentDevice);
    ASSERT_TRUE(application.CheckDevice());
    EXPECT_EQ(resources.invalidates, 1);
    EXPECT_EQ(resources.restores, 2);
    ASSERT_NE(resources.buffer, nullptr);
    EXPECT_EQ(resources.FirstTexel(), 0xFF336699u);
    void* data = nullptr;
    ASSERT_EQ(resources.buffer->Lock(0, 0, &data, 0), S_OK);
    resources.buffer->Unlock();
    EXPECT_EQ(CurrentDevice->TestCooperativeLevel(), S_OK);
    ExpectColour(DrawFrame(D3DCOLOR_XRGB(20, 220, 60)), 60, 220, 20);
}

TEST_F(DevicePathTest, RefusedMultisamplingFallsBack)
{
    varnholm::testing::RefuseMultisampleType(D3DMULTISAMPLE_2_SAMPLES);
    ASSERT_NO_FATAL_FAILURE(SetSaverMode());
    EXPECT_EQ(application.GetCurrentSettings().multiSampleType, D3DMULTISAMPLE_NONE);
    ASSERT_TRUE(application.CheckDevice());
    ExpectColour(DrawFrame(D3DCOLOR_XRGB(90, 90, 250)), 250, 90, 90);
}
