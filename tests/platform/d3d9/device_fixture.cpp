/*
 * Sets up a 64x64 Direct3D 9 HAL device, with a D24S8 depth buffer, on an offscreen window before
 * each DeviceTest, and after it checks that the device and the Direct3D object each drop to zero
 * references. Parameters builds the present parameters that SetUp uses and that tests reuse for
 * Reset. ReadBack copies the back buffer into pixels, width and height. At and Mean read only that
 * copy, so a test must call ReadBack after drawing and before looking at pixels.
 */
#include "device_fixture.h"

#include <cstring>

void DeviceTest::SetUp()
{
    window = std::make_unique<varnholm::testing::OffscreenWindow>(static_cast<int>(kWidth),
                                                                  static_cast<int>(kHeight));
    ASSERT_NE(window->Window(), nullptr);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    // Parameters reads window->Handle(), so the window has to be created before this call.
    D3DPRESENT_PARAMETERS parameters = Parameters();
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window->Handle(),
                                D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device),
              D3D_OK);
}

void DeviceTest::TearDown()
{
    if (device != nullptr)
    {
        // Expecting zero checks that the test left no extra reference on the device. Tests that
        // release the device themselves set it to nullptr, so this check is skipped for them.
        EXPECT_EQ(device->Release(), 0u);
    }
    if (d3d != nullptr)
    {
        EXPECT_EQ(d3d->Release(), 0u);
    }
    // The window is destroyed only after the device and the Direct3D object have been released.
    window.reset();
    varnholm::testing::ClearDirect3DFaults();
}

D3DPRESENT_PARAMETERS DeviceTest::Parameters() const
{
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = kWidth;
    p.BackBufferHeight = kHeight;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window->Handle();
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return p;
}

void DeviceTest::ReadBack()
{
    pixels = varnholm::testing::ReadBackBuffer(device, width, height);
}

Pixel DeviceTest::At(int x, int y) const
{
    const std::size_t i = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
    // Each pixel is four bytes stored B, G, R, A, so the bytes are swapped into r, g, b, a. For
    // example, (8, 4) with width 64 starts at byte (4*64+8)*4 = 1056, and red is byte 1058.
    return {pixels[i + 2], pixels[i + 1], pixels[i], pixels[i + 3]};
}

Pixel DeviceTest::Mean(int x0, int y0, int x1, int y1) const
{
    // n is the divisor for every sum, so the rectangle must not be empty. Each channel's mean is
    // truncated: a 254 and a 255 give 254.
    long r = 0, g = 0, b = 0, a = 0, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const Pixel p = At(x, y);
            r += p.r;
            g += p.g;
            b += p.b;
            a += p.a;
            ++n;
        }
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n),
            static_cast<int>(a / n)};
}

void DeviceTest::SetIdentityTransforms()
{
    D3DMATRIX identity{};
    // With world, view and projection all set to identity, vertex positions reach clip space
    // unchanged.
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
}

// Leak-checking builds: SDL's video start-up connects to the desktop bus, and
// libdbus keeps a buffer it frees only at its own shutdown, which a process
// that keeps video up never runs. Weak, so the Windows stand-in's own list wins.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
