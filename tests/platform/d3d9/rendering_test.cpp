// Small scenes drawn on a real device and read back from the back buffer.

#include "device_fixture.h"

namespace
{

struct ScreenVertex
{
    float x, y, z, rhw;
    D3DCOLOR color;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

TEST_F(DeviceTest, PretransformedQuadCoversExactlyItsPixels)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    // Corners offset by -0.5 as the engine writes screen-space quads.
    const float x0 = 10 - 0.5f, y0 = 20 - 0.5f, x1 = 30 - 0.5f, y1 = 25 - 0.5f;
    const ScreenVertex quad[] = {{x0, y0, 0.5f, 1.0f, 0xFFFFFFFF},
                                 {x1, y0, 0.5f, 1.0f, 0xFFFFFFFF},
                                 {x1, y1, 0.5f, 1.0f, 0xFFFFFFFF},
                                 {x0, y1, 0.5f, 1.0f, 0xFFFFFFFF}};
    ASSERT_EQ(device->SetFVF(kScreenFvf), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(ScreenVertex)), D3D_OK);
    device->EndScene();
    ReadBack();
    EXPECT_NEAR_PIXEL(At(10, 20), 255, 255, 255, 0);
    EXPECT_NEAR_PIXEL(At(29, 24), 255, 255, 255, 0);
    EXPECT_NEAR_PIXEL(At(9, 20), 0, 0, 0, 0);
    EXPECT_NEAR_PIXEL(At(30, 24), 0, 0, 0, 0);
    EXPECT_NEAR_PIXEL(At(10, 19), 0, 0, 0, 0);
    EXPECT_NEAR_PIXEL(At(29, 25), 0, 0, 0, 0);
}

}  // namespace
