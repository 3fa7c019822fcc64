// The whole path on the real stand-ins: a window, the device made as the saver
// asks for it, frames cleared and presented, a loss and reset survived by a
// texture and a buffer, resets for the user's size changes only, and real key
// and mouse input arriving as input events, also after a focus loss.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "d3d9.h"
#include "d3d9_testing.h"
#include "device/Application.h"
#include "device/InputDevice.h"
#include "device/InjectedInput.h"
#include "device/OffscreenDeviceTest.h"
#include "platform/win32/module_registry.h"
#include "platform/win32/window_access.h"
#include "windows.h"

namespace
{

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

// Records every input event it is handed.
class RecordingListener : public InputListener
{
public:
    void OnInputEvent(InputEvent event) override { events.push_back(event); }
    std::vector<InputEvent> events;
};

class DevicePathTest : public OffscreenDeviceTest
{
protected:
    // The saver's input device on the window, heard by `listener`.
    void StartInput()
    {
        input.AddListener(&listener);
        ASSERT_TRUE(input.Init(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND));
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

    InputDevice input;
    RecordingListener listener;
};

// Records the window messages the application is handed.
class RecordingMessageListener : public MessageListener
{
public:
    LRESULT MsgProc(HWND, UINT message, WPARAM wParam, LPARAM) override
    {
        messages.emplace_back(message, wParam);
        return 0;
    }
    std::vector<std::pair<UINT, WPARAM>> messages;
};

std::vector<std::int32_t> Kinds(const std::vector<InputEvent>& events)
{
    std::vector<std::int32_t> kinds;
    for (const InputEvent& event : events)
        kinds.push_back(event.kind);
    return kinds;
}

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

TEST_F(DevicePathTest, TheDevicesOwnSwitchToFullScreenResetsNothing)
{
    SurvivingResources resources;
    ASSERT_NO_FATAL_FAILURE(SetSaverMode());
    ASSERT_EQ(resources.restores, 1);
    // The window of 400 x 300 now covers the screen: its size change comes
    // as a message, which asks for no reset.
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(static_cast<UINT>(client.right), application.GetDesktopMode().Width);
    PumpMessages();
    EXPECT_EQ(resources.invalidates, 0);
    EXPECT_EQ(resources.restores, 1);
}

TEST_F(DevicePathTest, AWindowedDeviceIsResetForTheUsersSizeOnly)
{
    ASSERT_TRUE(application.Create(GetModuleHandleA(nullptr), window));
    SurvivingResources resources;
    ASSERT_TRUE(application.SetMode(false));
    ASSERT_TRUE(application.IsWindowed());
    // The device places the window itself: no reset.
    PumpMessages();
    EXPECT_EQ(resources.restores, 1);

    // A size the desktop gives the window, as a user's dragging would.
    SDL_SetWindowSize(varnholm::win32::SdlWindowOf(window), 320, 200);
    PumpMessages();
    EXPECT_EQ(resources.invalidates, 1);
    EXPECT_EQ(resources.restores, 2);
    EXPECT_EQ(application.GetBackBufferDesc().Width, 320u);
    EXPECT_EQ(application.GetBackBufferDesc().Height, 200u);

    // A user's size still waiting when the program moves the window stays the user's.
    SDL_SetWindowSize(varnholm::win32::SdlWindowOf(window), 360, 240);
    ASSERT_TRUE(SetWindowPos(window, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    PumpMessages();
    EXPECT_EQ(resources.invalidates, 2);
    EXPECT_EQ(resources.restores, 3);
    EXPECT_EQ(application.GetBackBufferDesc().Width, 360u);
    EXPECT_EQ(application.GetBackBufferDesc().Height, 240u);
}

TEST_F(DevicePathTest, RefusedMultisamplingFallsBack)
{
    varnholm::testing::RefuseMultisampleType(D3DMULTISAMPLE_2_SAMPLES);
    ASSERT_NO_FATAL_FAILURE(SetSaverMode());
    EXPECT_EQ(application.GetCurrentSettings().multiSampleType, D3DMULTISAMPLE_NONE);
    ASSERT_TRUE(application.CheckDevice());
    ExpectColour(DrawFrame(D3DCOLOR_XRGB(90, 90, 250)), 250, 90, 90);
}

TEST_F(DevicePathTest, KeysAndClicksArriveAsInputEvents)
{
    ASSERT_NO_FATAL_FAILURE(SetSaverMode());
    ASSERT_NO_FATAL_FAILURE(StartInput());
    // Whatever start-up itself brought (focus, window messages) is not under test.
    RunInput(input);
    listener.events.clear();

    const Uint32 windowId = SDL_GetWindowID(varnholm::win32::SdlWindowOf(window));
    ASSERT_NE(windowId, 0u);

    // A key held down types its character through the window messages, is
    // seen by the keyboard state and is reported as pressed.
    ASSERT_NO_FATAL_FAILURE(PushKey(windowId, SDL_SCANCODE_F, true));
    PumpMessages();
    ASSERT_EQ(Kinds(listener.events), (std::vector<std::int32_t>{InputCharacter}));
    EXPECT_EQ(listener.events[0].value, 'f');
    ASSERT_TRUE(input.Update(0));
    EXPECT_TRUE(input.IsKeyDown(DIK_F));
    EXPECT_FALSE(input.IsKeyDown(DIK_G));
    listener.events.clear();
    input.ProcessEvents();
    ASSERT_EQ(Kinds(listener.events), (std::vector<std::int32_t>{InputKeyDown}));
    EXPECT_EQ(listener.events[0].value, DIK_F);

    // Released, then a left and a right click: the keyboard batch comes first,
    // the mouse batch on the next call.
    listener.events.clear();
    ASSERT_NO_FATAL_FAILURE(PushKey(windowId, SDL_SCANCODE_F, false));
    ASSERT_NO_FATAL_FAILURE(PushButton(windowId, SDL_BUTTON_LEFT, true, 120, 80));
    ASSERT_NO_FATAL_FAILURE(PushButton(windowId, SDL_BUTTON_LEFT, false, 120, 80));
    ASSERT_NO_FATAL_FAILURE(PushButton(windowId, SDL_BUTTON_RIGHT, true, 120, 80));
    ASSERT_NO_FATAL_FAILURE(PushButton(windowId, SDL_BUTTON_RIGHT, false, 120, 80));
    PumpMessages();
    ASSERT_TRUE(input.Update(0));
    EXPECT_FALSE(input.IsKeyDown(DIK_F));
    input.ProcessEvents();
    ASSERT_EQ(Kinds(listener.events), (std::vector<std::int32_t>{InputKeyUp}));
    EXPECT_EQ(listener.events[0].value, DIK_F);
    input.ProcessEvents();
    EXPECT_EQ(Kinds(listener.events),
              (std::vector<std::int32_t>{InputKeyUp, InputLeftButtonDown, InputLeftButtonUp,
                                         InputRightButtonDown, InputRightButtonUp}));

    // A move over the window comes as a window message at once, and as the
    // mouse's own motion in its next batch.
    listener.events.clear();
    ASSERT_NO_FATAL_FAILURE(PushMotion(windowId, 150, 90, 30, 10));
    PumpMessages();
    ASSERT_EQ(Kinds(listener.events), (std::vector<std::int32_t>{InputMouseMoved}));
    EXPECT_EQ(listener.events[0].position.x, 150);
    EXPECT_EQ(listener.events[0].position.y, 90);
    ASSERT_TRUE(input.Update(0));
    input.ProcessEvents();
    EXPECT_EQ(Kinds(listener.events), (std::vector<std::int32_t>{InputMouseMoved, InputMouseDeviceMoved}));

    // Nothing more is waiting.
    listener.events.clear();
    PumpMessages();
    input.ProcessEvents();
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(DevicePathTest, AfterTheFocusWentElsewhereAClickActivatesTheWindowAndIsHeard)
{
    ASSERT_NO_FATAL_FAILURE(SetSaverMode());
    ASSERT_NO_FATAL_FAILURE(StartInput());
    RecordingMessageListener messages;
    ASSERT_TRUE(messages.Register());
    const Uint32 windowId = SDL_GetWindowID(varnholm::win32::SdlWindowOf(window));
    ASSERT_NE(windowId, 0u);

    // Another program takes the focus: the window goes inactive and stops
    // hearing the keyboard and the mouse.
    ASSERT_NO_FATAL_FAILURE(PushFocusLost(windowId));
    RunInput(input);
    EXPECT_FALSE(application.IsActive());
    listener.events.clear();
    messages.messages.clear();

    // A click on it activates it before the click's own messages, and the
    // click reaches the input device.
    ASSERT_NO_FATAL_FAILURE(PushButton(windowId, SDL_BUTTON_LEFT, true, 120, 80));
    ASSERT_NO_FATAL_FAILURE(PushButton(windowId, SDL_BUTTON_LEFT, false, 120, 80));
    PumpMessages();
    EXPECT_TRUE(application.IsActive());
    const auto at = [&](UINT message)
    {
        return std::find_if(messages.messages.begin(), messages.messages.end(),
                            [&](const auto& m) { return m.first == message; }) -
               messages.messages.begin();
    };
    ASSERT_LT(at(WM_LBUTTONDOWN), static_cast<std::ptrdiff_t>(messages.messages.size()));
    EXPECT_LT(at(WM_ACTIVATE), at(WM_SETFOCUS));
    EXPECT_LT(at(WM_SETFOCUS), at(WM_LBUTTONDOWN));
    EXPECT_EQ(messages.messages[static_cast<std::size_t>(at(WM_ACTIVATE))].second, WPARAM{WA_CLICKACTIVE});
    ASSERT_TRUE(input.Update(0));
    input.ProcessEvents();
    EXPECT_EQ(Kinds(listener.events),
              (std::vector<std::int32_t>{InputFocusGained, InputLeftButtonDown, InputLeftButtonUp}));

    // Active again, a click is just a click.
    messages.messages.clear();
    ASSERT_NO_FATAL_FAILURE(PushButton(windowId, SDL_BUTTON_LEFT, true, 120, 80));
    ASSERT_NO_FATAL_FAILURE(PushButton(windowId, SDL_BUTTON_LEFT, false, 120, 80));
    PumpMessages();
    EXPECT_LT(at(WM_LBUTTONDOWN), static_cast<std::ptrdiff_t>(messages.messages.size()));
    EXPECT_EQ(at(WM_SETFOCUS), static_cast<std::ptrdiff_t>(messages.messages.size()));
}

TEST_F(DevicePathTest, TheFirstMoveIsMeasuredFromWhereThePointerRests)
{
    ASSERT_NO_FATAL_FAILURE(SetSaverMode());
    SDL_WarpMouseInWindow(varnholm::win32::SdlWindowOf(window), 150, 90);
    PumpMessages();
    POINT resting{};
    ASSERT_TRUE(GetCursorPos(&resting));
    ASSERT_EQ(resting.x, 150);
    ASSERT_EQ(resting.y, 90);

    ASSERT_NO_FATAL_FAILURE(StartInput());
    // The window's first move message reports the pointer where it rests.
    SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(150, 90));
    ASSERT_EQ(Kinds(listener.events), (std::vector<std::int32_t>{InputMouseMoved}));
    EXPECT_EQ(listener.events[0].previousPosition.x, 150);
    EXPECT_EQ(listener.events[0].previousPosition.y, 90);
    EXPECT_EQ(listener.events[0].delta.x, 0);
    EXPECT_EQ(listener.events[0].delta.y, 0);
}
