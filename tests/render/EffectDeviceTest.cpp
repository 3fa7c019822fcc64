#include "EffectDeviceTest.h"

#include <fstream>
#include <iterator>

#include "d3d9_testing.h"
#include "device/CurrentDevice.h"
#include "device/DeviceStateCache.h"
#include "platform/d3d9/in_process_library.h"

namespace
{

constexpr char kClassName[] = "EffectDeviceTest";

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (CurrentApplication != nullptr)
        return CurrentApplication->MsgProc(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string TestEffectSource()
{
    return ReadFile(VARNHOLM_TEST_EFFECT);
}

void EffectDeviceTest::SetUp()
{
    varnholm::d3d9::RegisterInProcessLibrary();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kClassName;
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    window = CreateWindowExA(0, kClassName, "varnholm3d", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(application.Create(GetModuleHandleA(nullptr), window));
    ASSERT_TRUE(application.SetMode(false));
    ASSERT_NE(CurrentDevice, nullptr);
}

void EffectDeviceTest::TearDown()
{
    varnholm::testing::ClearDirect3DFaults();
    // The device goes before its window.
    application.ReleaseDevice();
    if (window != nullptr)
        DestroyWindow(window);
    UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
}

bool EffectDeviceTest::LoseAndReset()
{
    varnholm::testing::LoseDevice(CurrentDevice);
    varnholm::testing::MakeDeviceResettable(CurrentDevice);
    return application.CheckDevice();
}

void EffectDeviceTest::ReadBack()
{
    pixels = varnholm::testing::ReadBackBuffer(CurrentDevice, width, height);
}

Rgb EffectDeviceTest::At(int x, int y) const
{
    const std::size_t i = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
    if (i + 2 >= pixels.size())
        return {-1, -1, -1};
    return {pixels[i + 2], pixels[i + 1], pixels[i]};
}

::testing::AssertionResult Near(const Rgb& actual, const Rgb& expected, int tolerance)
{
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.r << ", " << actual.g << ", " << actual.b
                                         << ") is not within " << tolerance << " of (" << expected.r << ", "
                                         << expected.g << ", " << expected.b << ")";
}
