// The camera's planes and the light slots against what the real device draws.
#include <gtest/gtest.h>

#include "RenderDevice.h"
#include "device/DeviceStateCache.h"
#include "foundation/MathUtil.h"
#include "render/Camera.h"
#include "render/LightSlots.h"

namespace
{

// Field order and size must match D3DFVF_XYZ | D3DFVF_DIFFUSE, since DrawSquare passes sizeof this
// struct as the stride.
struct ColouredVertex
{
    float x, y, z;
    D3DCOLOR colour;
};

// Position then normal, the layout D3DFVF_XYZ | D3DFVF_NORMAL expects in DrawLitSquare.
struct LitVertex
{
    float x, y, z;
    float nx, ny, nz;
};

// A square facing the camera (normal -z) at depth z, half-edge h, centred at (cx, cy).
template <typename Vertex, typename... Extra>
void SquareAt(Vertex (&out)[4], float cx, float cy, float z, float h, Extra... extra)
{
    // Top-left, top-right, bottom-left, bottom-right makes a two-triangle strip; the extra values
    // fill each vertex's remaining fields, a colour or a normal.
    out[0] = {cx - h, cy + h, z, extra...};
    out[1] = {cx + h, cy + h, z, extra...};
    out[2] = {cx - h, cy - h, z, extra...};
    out[3] = {cx + h, cy - h, z, extra...};
}

class CameraAndLightsDeviceTest : public RenderDeviceTest
{
protected:
    void SetUp() override
    {
        RenderDeviceTest::SetUp();
        // Near 1, far 100, a 90-degree view and aspect 1: at depth z the view reaches z units
        // either side of the axis, and the squares below are sized against that.
        camera.SetProjection(1.0f, 100.0f, kHalfPi, 1.0f);
    }

    // An identity world means the corners are drawn in world space, the same space ContainsPoint
    // is asked about.
    void UseCamera() { SetTransforms(Matrix::Identity, camera.GetViewMatrix(), camera.GetProjectionMatrix()); }

    // Lets the test confirm that the camera's own containment check agrees with what the draw is
    // expected to keep or cut.
    bool AllCornersInside(const ColouredVertex (&square)[4])
    {
        for (const ColouredVertex& v : square)
            if (!camera.ContainsPoint(Vector3(v.x, v.y, v.z)))
                return false;
        return true;
    }

    bool NoCornerInside(const ColouredVertex (&square)[4])
    {
        for (const ColouredVertex& v : square)
            if (camera.ContainsPoint(Vector3(v.x, v.y, v.z)))
                return false;
        return true;
    }

    void DrawSquare(const ColouredVertex (&square)[4])
    {
        CurrentDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        CurrentDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, square, sizeof(ColouredVertex));
    }

    // A lit square facing the camera, drawn with the slots' lights.
    void DrawLitSquare(LightSlots& slots, const LightSet& lights)
    {
        DeviceStateCache::SetRenderState(D3DRS_LIGHTING, TRUE);
        // Lighting on, and no culling, so the strip's winding cannot hide the square.
        DeviceStateCache::SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        D3DMATERIAL9 material{};
        // A white diffuse material makes the lit colour the light's own colour.
        material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        DeviceStateCache::SetMaterial(&material);
        UseCamera();
        slots.Apply(lights);
        LitVertex square[4];
        // The trailing values are the normal (0, 0, -1), which faces back toward the camera at the
        // origin.
        SquareAt(square, 0.0f, 0.0f, 10.0f, 4.0f, 0.0f, 0.0f, -1.0f);
        CurrentDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
        CurrentDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, square, sizeof(LitVertex));
    }

    Camera camera;
};

// With directionZ = 1 the light travels along +z onto the square's -z normal and lights it fully;
// with -1 it points away, the dot product is negative and clamps to zero.
SharedPtr<Light> RedSun(float directionZ)
{
    SharedPtr<Light> sun(new DirectionalLight);
    sun->SetDiffuse(1.0f, 1.0f, 0.0f, 0.0f);
    sun->SetDirection(0.0f, 0.0f, directionZ);
    return sun;
}

// Lit by the red light alone: full red, nothing of the device's default white light.
void ExpectLitRed(const Pixel& pixel)
{
    EXPECT_GT(pixel.r, 240);
    EXPECT_LT(pixel.g + pixel.b, 10);
}

}  // namespace

TEST_F(CameraAndLightsDeviceTest, WhatThePlanesKeepShowsAndWhatTheyCutDoesNot)
{
    ColouredVertex inside[4], tooNear[4], tooFar[4], leftOfView[4];
    SquareAt(inside, 0.0f, 0.0f, 10.0f, 2.0f, D3DCOLOR_XRGB(255, 0, 0));
    // At depth 0.5 this square lies in front of the near plane at 1.
    SquareAt(tooNear, 0.0f, 0.0f, 0.5f, 0.2f, D3DCOLOR_XRGB(0, 255, 0));
    // Beyond the far plane at 100; with half-edge 60 it would cover the whole view if the far
    // plane let it through.
    SquareAt(tooFar, 0.0f, 0.0f, 150.0f, 60.0f, D3DCOLOR_XRGB(0, 0, 255));
    // x runs from -29 to -21, past the left edge at -10 for depth 10.
    SquareAt(leftOfView, -25.0f, 0.0f, 10.0f, 4.0f, D3DCOLOR_XRGB(255, 255, 0));
    ASSERT_TRUE(AllCornersInside(inside));
    ASSERT_TRUE(NoCornerInside(tooNear));
    ASSERT_TRUE(NoCornerInside(tooFar));
    ASSERT_TRUE(NoCornerInside(leftOfView));

    ASSERT_NO_FATAL_FAILURE(BeginFrame());
    DeviceStateCache::SetRenderState(D3DRS_LIGHTING, FALSE);
    DeviceStateCache::SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    UseCamera();
    // Red is drawn first, so any cut square that got through would show in its own colour over it
    // or beside it.
    for (const auto* square : {&inside, &tooFar, &tooNear, &leftOfView})
        DrawSquare(*square);
    ASSERT_NO_FATAL_FAILURE(EndFrame("camera_planes"));

    // The square 2 units from the axis at depth 10 spans a fifth of the half-width.
    EXPECT_GT(At(32, 32).r, 240);
    // (27, 36) is off-centre but still inside the red square; (22, 32) lies farther left, where
    // the cleared target stays black.
    EXPECT_GT(At(27, 36).r, 240);
    EXPECT_EQ(At(22, 32).Brightness(), 0);
    EXPECT_EQ(CountColour(0, 255, 0), 0);
    EXPECT_EQ(CountColour(0, 0, 255), 0);
    EXPECT_EQ(CountColour(255, 255, 0), 0);
    // More than 100 red pixels shows that the square that was kept really was drawn.
    EXPECT_GT(CountColour(255, 0, 0), 100);
}

TEST_F(CameraAndLightsDeviceTest, SlotsLightASquareFacingItsLightAlsoAfterAReset)
{
    LightSlots slots;
    LightSet facing, away;
    facing.SetAmbient(Color(1.0f, 0.0f, 0.0f, 0.0f));
    away.SetAmbient(Color(1.0f, 0.0f, 0.0f, 0.0f));
    facing.Add(RedSun(1.0f));
    away.Add(RedSun(-1.0f));

    ASSERT_NO_FATAL_FAILURE(BeginFrame());
    DrawLitSquare(slots, facing);
    ASSERT_NO_FATAL_FAILURE(EndFrame("lit_facing"));
    ExpectLitRed(At(32, 32));

    ASSERT_NO_FATAL_FAILURE(BeginFrame());
    // Same ambient and light colour, but the light points away from the square, so the square
    // should stay nearly black.
    DrawLitSquare(slots, away);
    ASSERT_NO_FATAL_FAILURE(EndFrame("lit_away"));
    EXPECT_LT(At(32, 32).Brightness(), 10);

    // The device forgets its lights on a reset; the slots must send them again.
    ASSERT_NO_FATAL_FAILURE(ResetDevice());
    ASSERT_NO_FATAL_FAILURE(BeginFrame());
    // The slots object is the one used before the reset, so full red here shows its lights reached
    // the device again.
    DrawLitSquare(slots, facing);
    ASSERT_NO_FATAL_FAILURE(EndFrame("lit_after_reset"));
    ExpectLitRed(At(32, 32));
}
