// The Direct3D object and the device life cycle on a real OpenGL context.

#include "device_fixture.h"

#include <algorithm>

namespace
{

using varnholm::testing::OffscreenWindow;

TEST(Direct3DTest, NoGraphicsGivesNoDirect3DObject)
{
    // Direct3DCreate9 returns null while graphics are off. They are turned back on so the second
    // create here, and the tests that follow, succeed.
    varnholm::testing::SetGraphicsAvailable(false);
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
    varnholm::testing::SetGraphicsAvailable(true);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST(Direct3DTest, DesktopModeIsAmongTheModesOfItsFormat)
{
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    ASSERT_GE(d3d->GetAdapterCount(), 1u);
    D3DDISPLAYMODE desktop{};
    ASSERT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop), D3D_OK);
    // The desktop mode has to be X8R8G8B8, because the mode list below is enumerated for the
    // desktop's own format.
    EXPECT_EQ(desktop.Format, D3DFMT_X8R8G8B8);
    const UINT count = d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, desktop.Format);
    ASSERT_GE(count, 1u);
    bool found = false;
    D3DDISPLAYMODE previous{};
    for (UINT i = 0; i < count; ++i)
    {
        D3DDISPLAYMODE mode{};
        ASSERT_EQ(d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, desktop.Format, i, &mode), D3D_OK);
        // The desktop counts as found only when width, height, refresh rate and format all match
        // one mode.
        found = found || (mode.Width == desktop.Width && mode.Height == desktop.Height &&
                          mode.RefreshRate == desktop.RefreshRate && mode.Format == desktop.Format);
        if (i > 0)
        {
            // Modes must be sorted by width and then by height. Refresh rate may be in any order
            // within one size.
            EXPECT_TRUE(previous.Width < mode.Width ||
                        (previous.Width == mode.Width && previous.Height <= mode.Height));
        }
        previous = mode;
    }
    EXPECT_TRUE(found);
    D3DDISPLAYMODE mode{};
    // An index equal to the count is one past the end and is refused. So is adapter 5.
    EXPECT_EQ(d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, desktop.Format, count, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->EnumAdapterModes(5, desktop.Format, 0, &mode), D3DERR_INVALIDCALL);
    D3DADAPTER_IDENTIFIER9 identifier{};
    EXPECT_EQ(d3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &identifier), D3D_OK);
    EXPECT_GT(std::string(identifier.Description).size(), 0u);
    d3d->Release();
}

TEST(Direct3DTest, CapsAgreeWithWhatTheDeviceBuilds)
{
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DCAPS9 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_TRUE(caps.FVFCaps & D3DFVFCAPS_PSIZE);
    EXPECT_GT(caps.MaxPointSize, 1.0f);
    // Eight active lights is the limit that StatesAreShadowedAndLightsAreSparse runs into with a
    // ninth light.
    EXPECT_EQ(caps.MaxActiveLights, 8u);
    EXPECT_TRUE(caps.PresentationIntervals & D3DPRESENT_INTERVAL_IMMEDIATE);
    // Only the HAL device type is offered, so asking for the REF device's caps fails.
    EXPECT_EQ(d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);

    // The adapter format is X8R8G8B8 throughout. An A8R8G8B8 back buffer is accepted on it, but
    // R5G6B5 and a software device are not.
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, TRUE), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, TRUE),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_SW, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE),
              D3DERR_NOTAVAILABLE);
    // D16, D24X8 and D24S8 each work as a depth buffer and match the back buffer, while D32 is
    // refused.
    for (D3DFORMAT depth : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8})
    {
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                         D3DRTYPE_SURFACE, depth),
                  D3D_OK);
        EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, depth),
                  D3D_OK);
    }
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                     D3DRTYPE_SURFACE, D3DFMT_D32),
              D3DERR_NOTAVAILABLE);
    // Every listed format can be created as a texture. The format is printed as a number on
    // failure.
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                             D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_L8, D3DFMT_A8, D3DFMT_A8L8})
    {
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, format),
                  D3D_OK)
            << format;
    }
    DWORD levels = 0;
    // Without multisampling there is exactly one quality level. Sixteen samples are refused, as
    // the device creation below expects.
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE,
                                              &levels),
              D3D_OK);
    EXPECT_EQ(levels, 1u);
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                              D3DMULTISAMPLE_16_SAMPLES, &levels),
              D3DERR_NOTAVAILABLE);
    d3d->Release();
}

// Creating a device with a given multisample type on a fresh window.
HRESULT CreateWithMultisample(D3DMULTISAMPLE_TYPE type, IDirect3DDevice9** device, IDirect3D9* d3d,
                              OffscreenWindow& window)
{
    // Every call uses a 32x32 buffer with a D16 depth buffer, so only the multisample type changes
    // the outcome.
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 32;
    p.BackBufferHeight = 32;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    p.MultiSampleType = type;
    return d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.Handle(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                             device);
}

TEST(Direct3DTest, UnsupportedMultisampleTypeIsRefused)
{
    OffscreenWindow window(32, 32);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(CreateWithMultisample(D3DMULTISAMPLE_16_SAMPLES, &device, d3d, window), D3DERR_NOTAVAILABLE);
    // A refused creation leaves the out-pointer null.
    EXPECT_EQ(device, nullptr);

    // A type the checks accept but the driver then refuses (the testing seam).
    DWORD levels = 0;
    ASSERT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                              D3DMULTISAMPLE_2_SAMPLES, &levels),
              D3D_OK);
    // The refusal is switched off again by passing D3DMULTISAMPLE_NONE, so the next creation with
    // 2 samples is allowed.
    varnholm::testing::RefuseMultisampleType(D3DMULTISAMPLE_2_SAMPLES);
    // Only failure is required here, not one particular error code.
    EXPECT_TRUE(FAILED(CreateWithMultisample(D3DMULTISAMPLE_2_SAMPLES, &device, d3d, window)));
    varnholm::testing::RefuseMultisampleType(D3DMULTISAMPLE_NONE);

    // A supported multisampled back buffer clears and reads back resolved.
    ASSERT_EQ(CreateWithMultisample(D3DMULTISAMPLE_2_SAMPLES, &device, d3d, window), D3D_OK);
    ASSERT_EQ(
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(10, 200, 30), 1.0f, 0),
        D3D_OK);
    UINT w = 0, h = 0;
    const auto pixels = varnholm::testing::ReadBackBuffer(device, w, h);
    // Byte 0 is the top-left pixel in B, G, R order. The cleared colour reads back exactly from
    // the resolved multisampled buffer.
    EXPECT_EQ(pixels[2], 10);
    EXPECT_EQ(pixels[1], 200);
    EXPECT_EQ(pixels[0], 30);
    // This test has no fixture, so it releases its own device and Direct3D object.
    EXPECT_EQ(device->Release(), 0u);
    d3d->Release();
}

TEST_F(DeviceTest, ClearFillsTheViewportAndTheGivenRectangles)
{
    ASSERT_EQ(
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0),
        D3D_OK);
    // A D3DRECT is x1, y1, x2, y2 with the right and bottom edges excluded. This one covers
    // columns 8..15 and rows 4..11, which is why (16, 11) and (15, 12) stay red.
    const D3DRECT rect{8, 4, 16, 12};
    ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0), D3D_OK);
    ReadBack();
    // At indexes rows by width, so the width read back must be the fixture's 64.
    ASSERT_EQ(width, kWidth);
    EXPECT_NEAR_PIXEL(At(0, 0), 255, 0, 0, 0);
    EXPECT_NEAR_PIXEL(At(8, 4), 0, 0, 255, 0);  // top-left corner of the rectangle: rows count from the top
    EXPECT_NEAR_PIXEL(At(15, 11), 0, 0, 255, 0);
    EXPECT_NEAR_PIXEL(At(16, 11), 255, 0, 0, 0);
    EXPECT_NEAR_PIXEL(At(15, 12), 255, 0, 0, 0);

    // The viewport starts at (32, 32) and is 16 wide and 16 high. A clear without rectangles fills
    // only [32, 48) in both axes, so (31, 31) and (48, 48) keep the earlier red.
    const D3DVIEWPORT9 viewport{32, 32, 16, 16, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 255, 0), 1.0f, 0), D3D_OK);
    ReadBack();
    EXPECT_NEAR_PIXEL(At(31, 31), 255, 0, 0, 0);
    EXPECT_NEAR_PIXEL(At(32, 32), 0, 255, 0, 0);
    EXPECT_NEAR_PIXEL(At(47, 47), 0, 255, 0, 0);
    EXPECT_NEAR_PIXEL(At(48, 48), 255, 0, 0, 0);
    // A stencil-only clear is accepted because the fixture's D24S8 depth buffer has stencil bits.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3D_OK);
}

TEST_F(DeviceTest, ScenesAndPresentFollowTheirOrder)
{
    // Scenes cannot nest. EndScene needs an open scene, and Present is refused while a scene is
    // open.
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    D3DGAMMARAMP ramp{};
    for (int i = 0; i < 256; ++i)
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<WORD>(65535 - i * 257);
    device->SetGammaRamp(0, D3DSGR_CALIBRATE, &ramp);
    D3DGAMMARAMP read{};
    device->GetGammaRamp(0, &read);
    EXPECT_EQ(read.red[0], 65535);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0), D3D_OK);
    // A completed Present swaps the offscreen window; under the leak checker
    // the driver's swap threads crash its exit scan, so the swap itself is
    // left to the application runs.
    // The ramp applies on the way to the window only; the back buffer keeps its colours.
    ReadBack();
    // Black read back as black shows the inverting ramp was not applied to the back buffer. Had it
    // been, black would read as 255.
    EXPECT_NEAR_PIXEL(At(1, 1), 0, 0, 0, 0);
}

TEST_F(DeviceTest, BackBufferReadsBackThroughAPlainSurface)
{
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, kWidth);
    EXPECT_EQ(desc.Height, kHeight);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    D3DLOCKED_RECT locked{};
    // The back buffer cannot be locked. Its contents are reached by copying it to a system-memory
    // surface.
    EXPECT_EQ(back->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);

    IDirect3DSurface9* plain = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &plain,
                                                  nullptr),
              D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(12, 34, 56), 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(back, plain), D3D_OK);
    ASSERT_EQ(plain->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // 64 pixels of 4 bytes give a 256-byte pitch with no row padding.
    EXPECT_EQ(locked.Pitch, static_cast<INT>(kWidth * 4));
    const auto* bytes = static_cast<const BYTE*>(locked.pBits);
    EXPECT_EQ(bytes[0], 56);  // B, G, R, A in memory
    EXPECT_EQ(bytes[1], 34);
    EXPECT_EQ(bytes[2], 12);
    // The alpha byte is 255 because D3DCOLOR_XRGB sets alpha to 0xFF.
    EXPECT_EQ(bytes[3], 255);
    plain->UnlockRect();
    plain->Release();
    back->Release();
}

TEST_F(DeviceTest, StartsAtTheDocumentedDefaults)
{
    struct Expected
    {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    const Expected table[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_FOGEND, 0x3F800000},
        {D3DRS_COLORWRITEENABLE, 0xF},
        {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
        {D3DRS_POINTSIZE_MAX, 0x42800000},
        {D3DRS_LOCALVIEWER, TRUE},
        {D3DRS_COLORVERTEX, TRUE},
    };
    for (const Expected& e : table)
    {
        DWORD value = 0;
        ASSERT_EQ(device->GetRenderState(e.state, &value), D3D_OK);
        // The render state is printed by number so a failing row can be found in the table.
        EXPECT_EQ(value, e.value) << "state " << e.state;
    }
    DWORD value = 0;
    device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_MODULATE));
    device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_DISABLE));
    // Each stage's texture coordinate index defaults to its own stage number, so stage 3 reads 3.
    device->GetTextureStageState(3, D3DTSS_TEXCOORDINDEX, &value);
    EXPECT_EQ(value, 3u);
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT));
    D3DVIEWPORT9 viewport{};
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, kWidth);
    // The default viewport covers the whole back buffer with depths up to 1.
    EXPECT_EQ(viewport.MaxZ, 1.0f);
}

TEST_F(DeviceTest, StatesAreShadowedAndLightsAreSparse)
{
    ASSERT_EQ(device->SetRenderState(D3DRS_FOGSTART, 0x41200000), D3D_OK);
    DWORD value = 0;
    device->GetRenderState(D3DRS_FOGSTART, &value);
    EXPECT_EQ(value, 0x41200000u);
    // Render state 4000 is outside the known range and is refused.
    EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(4000), 1), D3DERR_INVALIDCALL);

    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    light.Range = 10.0f;
    light.Attenuation0 = 1.0f;
    // A light at index 1000 is accepted, showing that indices need not be contiguous. Setting a
    // light leaves it disabled.
    ASSERT_EQ(device->SetLight(1000, &light), D3D_OK);
    BOOL enabled = TRUE;
    ASSERT_EQ(device->GetLightEnable(1000, &enabled), D3D_OK);
    EXPECT_FALSE(enabled);
    D3DLIGHT9 read{};
    // A light never set cannot be read until LightEnable creates it.
    EXPECT_EQ(device->GetLight(7, &read), D3DERR_INVALIDCALL);
    // Enabling an index never set makes Direct3D's default light.
    ASSERT_EQ(device->LightEnable(7, TRUE), D3D_OK);
    ASSERT_EQ(device->GetLight(7, &read), D3D_OK);
    EXPECT_EQ(read.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(read.Direction.z, 1.0f);
    // Lights 100..106 plus light 7 make eight active lights. Light 200 would be a ninth and is
    // refused until light 100 is turned off.
    for (DWORD i = 100; i < 107; ++i)
        ASSERT_EQ(device->LightEnable(i, TRUE), D3D_OK);
    EXPECT_EQ(device->LightEnable(200, TRUE), D3DERR_INVALIDCALL);  // a ninth active light
    ASSERT_EQ(device->LightEnable(100, FALSE), D3D_OK);
    EXPECT_EQ(device->LightEnable(200, TRUE), D3D_OK);
}

// 2D and cube textures accept and refuse the same requests and settle their
// level counts alike: 0 or too many levels mean the full chain, as does
// automatic mipmap generation.
TEST_F(DeviceTest, TexturesAndCubeTexturesCheckRequestsAlike)
{
    struct Case
    {
        const char* what;
        UINT size, levels;
        DWORD usage;
        D3DFORMAT format;
        D3DPOOL pool;
        UINT expectedLevels;  // 0: refused
    };
    // An 8x8 full chain is 8, 4, 2 and 1, so 4 levels. Nine requested levels also settle to 4. A
    // dynamic texture must be in the default pool, and depth formats, size 0, a 2^20 size and pool
    // 7 are each refused.
    const Case cases[] = {
        {"full chain", 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 4},
        {"some levels", 8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 2},
        {"too many levels", 8, 9, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 4},
        {"automatic mipmaps", 8, 1, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 4},
        {"dynamic default", 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, 1},
        {"dynamic managed", 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 0},
        {"depth format", 8, 1, 0, D3DFMT_D16, D3DPOOL_MANAGED, 0},
        {"empty", 0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 0},
        {"too large", 1u << 20, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 0},
        {"unknown pool", 8, 1, 0, D3DFMT_A8R8G8B8, static_cast<D3DPOOL>(7), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // An expected level count of 0 marks a case where both creations must fail.
        const HRESULT expected = c.expectedLevels != 0 ? D3D_OK : D3DERR_INVALIDCALL;
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(
            device->CreateTexture(c.size, c.size, c.levels, c.usage, c.format, c.pool, &texture, nullptr),
            expected);
        IDirect3DCubeTexture9* cube = nullptr;
        ASSERT_EQ(device->CreateCubeTexture(c.size, c.levels, c.usage, c.format, c.pool, &cube, nullptr),
                  expected);
        if (c.expectedLevels == 0)
        {
            EXPECT_EQ(texture, nullptr);
            EXPECT_EQ(cube, nullptr);
            continue;
        }
        EXPECT_EQ(texture->GetLevelCount(), c.expectedLevels);
        EXPECT_EQ(cube->GetLevelCount(), c.expectedLevels);
        EXPECT_EQ(texture->Release(), 0u);
        EXPECT_EQ(cube->Release(), 0u);
    }
}

TEST_F(DeviceTest, SetTextureHoldsAReference)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    // Release returns 1 because SetTexture took a reference. GetTexture adds another, which the
    // next Release returns. Binding null drops the last one.
    EXPECT_EQ(texture->Release(), 1u);  // the device's reference remains
    IDirect3DBaseTexture9* bound = nullptr;
    ASSERT_EQ(device->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, texture);
    EXPECT_EQ(bound->Release(), 1u);
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);  // last reference gone
}

// Every object answers IUnknown with itself and a new reference, and refuses
// interfaces it does not have.
TEST_F(DeviceTest, ObjectsAnswerIUnknownOnly)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    const GUID unknownInterface = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    for (IUnknown* object :
         {static_cast<IUnknown*>(d3d), static_cast<IUnknown*>(device), static_cast<IUnknown*>(texture)})
    {
        object->AddRef();
        // Pairing AddRef with Release reads the current count without changing it.
        const ULONG references = object->Release();
        void* answer = nullptr;
        ASSERT_EQ(object->QueryInterface(IID_IUnknown, &answer), S_OK);
        EXPECT_EQ(answer, object);
        // Getting the earlier count back after one Release shows QueryInterface added exactly one
        // reference.
        EXPECT_EQ(object->Release(), references);  // the answer came with a reference of its own
        // answer is set to non-null first, to prove that a refused query clears it.
        answer = object;
        EXPECT_EQ(object->QueryInterface(unknownInterface, &answer), E_NOINTERFACE);
        EXPECT_EQ(answer, nullptr);
        // A null out-pointer is refused with E_POINTER.
        EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    }
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(DeviceTest, LossThenResetRestoresDefaultsAndKeepsManagedResources)
{
    IDirect3DVertexBuffer9* managed = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(managed->Lock(0, 0, &data, 0), D3D_OK);
    // Byte 5 is set to 77 so the test can check that managed contents survive the reset.
    static_cast<BYTE*>(data)[5] = 77;
    managed->Unlock();
    IDirect3DVertexBuffer9* dynamic = nullptr;
    // This default-pool buffer blocks Reset until it is released.
    ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                         &dynamic, nullptr),
              D3D_OK);
    // Lighting is switched off here so the test can check that Reset restores its default of TRUE.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);

    // While the device is lost, Present and Reset both report the loss. Only after
    // MakeDeviceResettable does TestCooperativeLevel report DEVICENOTRESET.
    varnholm::testing::LoseDevice(device);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS p = Parameters();
    EXPECT_EQ(device->Reset(&p), D3DERR_DEVICELOST);
    varnholm::testing::MakeDeviceResettable(device);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

    // Default-pool resources must go before a reset.
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    dynamic->Release();

    varnholm::testing::FailDeviceResets(device, true);
    // A failed Reset leaves the device still waiting for a reset rather than usable.
    EXPECT_TRUE(FAILED(device->Reset(&p)));
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    varnholm::testing::FailDeviceResets(device, false);

    // A successful Reset restores default render states and keeps the managed buffer's contents.
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    DWORD lighting = 0;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, static_cast<DWORD>(TRUE));
    ASSERT_EQ(managed->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<BYTE*>(data)[5], 77);
    managed->Unlock();
    managed->Release();
}

TEST_F(DeviceTest, ResourcesOutliveTheirDevice)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // 8x8 with 0 levels is the full chain of 8, 4, 2 and 1. Level 3 is therefore 1 pixel wide.
    EXPECT_EQ(texture->GetLevelCount(), 4u);
    EXPECT_EQ(device->Release(), 0u);
    // Setting device to null keeps TearDown from releasing it a second time.
    device = nullptr;
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(texture->GetLevelDesc(3, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(texture->Release(), 0u);
}

}  // namespace

// The program destroys its window before it releases the device at shutdown.
TEST_F(DeviceTest, ReleasingTheDeviceAfterItsWindowIsGoneIsSafe)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // Destroying the window first matches the program's shutdown order. The texture stays lockable
    // after its device is gone.
    window.reset();
    EXPECT_EQ(device->Release(), 0u);
    device = nullptr;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(texture->Release(), 0u);
}
