/*
 * Runs the engine's Application on a borderless popup window whose messages go to the current
 * application. Tests can then draw a texture over the whole back buffer and read pixels back.
 * DrawTexture sets the fixed-function state the quad needs, draws, and calls ReadBack. PixelAt
 * then reads those bytes in B, G, R, A order.
 */
#include "OffscreenApplication.h"

#include "d3d9_testing.h"
#include "platform/d3d9/in_process_library.h"

namespace
{

constexpr char ClassName[] = "OffscreenApplication";

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages that arrive before an application is current, such as those CreateWindowExA sends
    // while making the window, go to the default procedure.
    if (CurrentApplication != nullptr)
        return CurrentApplication->MsgProc(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

struct QuadVertex
{
    // Position, then one 2D texture coordinate, matching QuadFvf: 20 bytes a vertex.
    float x, y, z;
    float u, v;
};
constexpr DWORD QuadFvf = D3DFVF_XYZ | D3DFVF_TEX1;

}  // namespace

OffscreenApplication::OffscreenApplication(int width, int height)
{
    varnholm::d3d9::RegisterInProcessLibrary();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = ClassName;
    RegisterClassA(&windowClass);
    // A WS_POPUP window has no border or caption, so width and height are also the client size.
    window_ = CreateWindowExA(0, ClassName, "varnholm3d", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
    // Each step runs only if the one before it succeeded.
    ready_ = window_ != nullptr && application_.Create(GetModuleHandleA(nullptr), window_) &&
             application_.SetMode(false) && CurrentDevice != nullptr;
}

OffscreenApplication::~OffscreenApplication()
{
    varnholm::testing::ClearDirect3DFaults();
    application_.ReleaseDevice();
    if (window_ != nullptr)
        DestroyWindow(window_);
    UnregisterClassA(ClassName, GetModuleHandleA(nullptr));
}

bool OffscreenApplication::LoseAndReset()
{
    varnholm::testing::LoseDevice(CurrentDevice);
    varnholm::testing::MakeDeviceResettable(CurrentDevice);
    // A device that can be reset is reset here; the answer is whether the restore succeeded.
    return application_.CheckDevice();
}

void OffscreenApplication::DrawTexture(IDirect3DBaseTexture9* texture, const Matrix& transform)
{
    IDirect3DDevice9* device = CurrentDevice;
    device->SetTransform(D3DTS_WORLD, &Matrix::Identity);
    device->SetTransform(D3DTS_VIEW, &Matrix::Identity);
    device->SetTransform(D3DTS_PROJECTION, &Matrix::Identity);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    // The matrix's kind tag, not its values, decides whether a texture transform is used. COUNT2
    // applies it to the 2D coordinates.
    const bool transformed = transform.kind != Matrix::KindIdentity;
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, transformed ? D3DTTFF_COUNT2 : D3DTTFF_DISABLE);
    if (transformed)
        device->SetTransform(D3DTS_TEXTURE0, &transform);
    device->SetTexture(0, texture);

    // With identity transforms, the corners at plus or minus 1 cover the whole viewport at depth
    // 0.5, and coordinate (0, 0) sits at the top-left vertex.
    const QuadVertex quad[4] = {{-1.0f, 1.0f, 0.5f, 0.0f, 0.0f},
                                {1.0f, 1.0f, 0.5f, 1.0f, 0.0f},
                                {1.0f, -1.0f, 0.5f, 1.0f, 1.0f},
                                {-1.0f, -1.0f, 0.5f, 0.0f, 1.0f}};
    device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 0, 0, 0), 1.0f, 0);
    device->BeginScene();
    device->SetFVF(QuadFvf);
    // A fan over four vertices gives two triangles, and with culling off their winding does not
    // matter.
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(QuadVertex));
    device->EndScene();
    // Unbinding the texture keeps the device from holding a reference to it after the draw.
    device->SetTexture(0, nullptr);
    ReadBack();
}

void OffscreenApplication::ReadBack()
{
    pixels_ = varnholm::testing::ReadBackBuffer(CurrentDevice, pictureWidth_, pictureHeight_);
}

Rgba OffscreenApplication::PixelAt(int x, int y) const
{
    // Four bytes a pixel in rows pictureWidth_ long: with width 64, pixel (2, 1) starts at (64 +
    // 2) * 4 = 264.
    const size_t i = (static_cast<size_t>(y) * pictureWidth_ + static_cast<size_t>(x)) * 4;
    // A pixel past the end of the picture gives all -1, and so does any pixel while nothing has
    // been read yet.
    if (i + 3 >= pixels_.size())
        return {-1, -1, -1, -1};
    // The bytes are stored B, G, R, A, so they are reordered for Rgba.
    return {pixels_[i + 2], pixels_[i + 1], pixels_[i], pixels_[i + 3]};
}
