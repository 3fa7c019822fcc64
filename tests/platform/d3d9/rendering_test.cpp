// Small scenes drawn on a real device and read back from the back buffer.

#include "device_fixture.h"

#include "platform/d3d9/effect_program.h"
#include "platform/d3d9/gl.h"

#include <SDL2/SDL.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// A pretransformed vertex: x and y are already pixel positions, and rhw is fixed at 1 by every
// helper here. Field order must match kScreenFvf, position first and then the diffuse colour.
struct ScreenVertex
{
    float x, y, z, rhw;
    D3DCOLOR color;
};
// The flags and the struct layout must describe the same bytes; the stride passed to each draw is
// sizeof the matching struct.
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

struct TexturedScreenVertex
{
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kTexturedScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Carries no colour, so its lit colour comes only from the material, the enabled lights and
// D3DRS_AMBIENT.
struct LitVertex
{
    float x, y, z;
    float nx, ny, nz;
};
constexpr DWORD kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL;

struct ColoredVertex
{
    float x, y, z;
    D3DCOLOR color;
};
constexpr DWORD kColoredFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// A screen rectangle [x0, x1) x [y0, y1) as a fan, corners at -0.5 as the engine writes them.
std::vector<ScreenVertex> ScreenQuad(float x0, float y0, float x1, float y1, D3DCOLOR color, float z = 0.5f)
{
    // The half-pixel shift places the corners on pixel edges, so a quad from x0 to x1 fills
    // columns x0 .. x1 - 1. For example, ScreenQuad(10, 20, 30, 25) fills columns 10..29 and rows
    // 20..24. The corners run right and then down, a winding that the default culling keeps.
    return {{x0 - 0.5f, y0 - 0.5f, z, 1.0f, color},
            {x1 - 0.5f, y0 - 0.5f, z, 1.0f, color},
            {x1 - 0.5f, y1 - 0.5f, z, 1.0f, color},
            {x0 - 0.5f, y1 - 0.5f, z, 1.0f, color}};
}

// White diffuse leaves each texel unchanged under the default modulate. u and v run from 0 at the
// top left corner to 1 at the bottom right, so texel row 0 appears at the top of the quad.
std::vector<TexturedScreenVertex> TexturedQuad(float x0, float y0, float x1, float y1)
{
    return {{x0 - 0.5f, y0 - 0.5f, 0.5f, 1.0f, 0xFFFFFFFF, 0.0f, 0.0f},
            {x1 - 0.5f, y0 - 0.5f, 0.5f, 1.0f, 0xFFFFFFFF, 1.0f, 0.0f},
            {x1 - 0.5f, y1 - 0.5f, 0.5f, 1.0f, 0xFFFFFFFF, 1.0f, 1.0f},
            {x0 - 0.5f, y1 - 0.5f, 0.5f, 1.0f, 0xFFFFFFFF, 0.0f, 1.0f}};
}

// Left-handed perspective, 90 degrees, square, near 1, far 100.
D3DMATRIX Perspective()
{
    // A value of 1 on the diagonal gives the 90 degree field. _34 = 1 copies view z into w, and
    // the two depth terms map z = 1 to depth 0 and z = 100 to (100 * 100 / 99 - 100 / 99) / 100 =
    // 1.
    D3DMATRIX m{};
    const float zn = 1.0f, zf = 100.0f;
    m._11 = 1.0f;
    m._22 = 1.0f;
    m._33 = zf / (zf - zn);
    m._34 = 1.0f;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

// A channel sum from 0 to 765; black is 0 and white is 765.
int Brightness(const Pixel& p)
{
    return p.r + p.g + p.b;
}

class RenderingTest : public DeviceTest
{
protected:
    // Clears colour to black and depth to 1.0, then opens the scene that every test draws in.
    // TearDown closes that scene, so a test that ends the scene itself must begin it again before
    // it returns.
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_NE(device, nullptr);
        SetIdentityTransforms();
        const D3DMATRIX projection = Perspective();
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
    }
    void TearDown() override
    {
        // Guards against a device that DeviceTest::SetUp left null, in which case SetUp's ASSERT
        // had already stopped.
        if (device != nullptr)
            device->EndScene();
        DeviceTest::TearDown();
    }

    // Sets the FVF on every call because other helpers and tests change it. Two triangles cover a
    // four-vertex fan.
    void DrawScreen(const std::vector<ScreenVertex>& quad)
    {
        device->SetFVF(kScreenFvf);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad.data(), sizeof(ScreenVertex)), D3D_OK);
    }

    // A texture whose texels are given row by row, top row first, as ARGB.
    IDirect3DTexture9* MakeTexture(UINT w, UINT h, const std::vector<D3DCOLOR>& texels,
                                   D3DPOOL pool = D3DPOOL_MANAGED)
    {
        // Copies one row at a time because locked.Pitch may be wider than w * 4 bytes. texels must
        // hold w * h entries. The caller owns the returned texture and releases it. Failures are
        // only EXPECTs, so the copy still runs after a failed call.
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, pool, &texture, nullptr), D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < h; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, &texels[y * w], w * 4);
        texture->UnlockRect(0);
        return texture;
    }

    // A sphere of radius 2 at (0, 0, 5) from a vertex and an index buffer.
    void DrawSphere()
    {
        // Builds a (rings + 1) x (segments + 1) grid, 25 x 33 = 825 vertices, repeating the seam
        // column so every cell indexes a, a + 1, b and b + 1 without wrapping. Each cell adds two
        // triangles, giving 24 * 32 * 6 = 4608 indices in all, and the vertex count stays within
        // 16-bit indices. Each normal is the unit direction, so the position is the centre plus
        // twice the normal.
        const int rings = 24, segments = 32;
        std::vector<LitVertex> vertices;
        for (int r = 0; r <= rings; ++r)
        {
            const float theta = static_cast<float>(M_PI) * r / rings;
            for (int s = 0; s <= segments; ++s)
            {
                const float phi = 2.0f * static_cast<float>(M_PI) * s / segments;
                const float nx = std::sin(theta) * std::cos(phi), ny = std::cos(theta),
                            nz = std::sin(theta) * std::sin(phi);
                vertices.push_back({2 * nx, 2 * ny, 5 + 2 * nz, nx, ny, nz});
            }
        }
        std::vector<WORD> indices;
        for (int r = 0; r < rings; ++r)
            for (int s = 0; s < segments; ++s)
            {
                const WORD a = static_cast<WORD>(r * (segments + 1) + s),
                           b = static_cast<WORD>(a + segments + 1);
                indices.insert(indices.end(), {a, b, static_cast<WORD>(a + 1), static_cast<WORD>(a + 1), b,
                                               static_cast<WORD>(b + 1)});
            }
        IDirect3DVertexBuffer9* vb = nullptr;
        IDirect3DIndexBuffer9* ib = nullptr;
        const auto vbSize = static_cast<UINT>(vertices.size() * sizeof(LitVertex));
        const auto ibSize = static_cast<UINT>(indices.size() * sizeof(WORD));
        ASSERT_EQ(
            device->CreateVertexBuffer(vbSize, D3DUSAGE_WRITEONLY, kLitFvf, D3DPOOL_MANAGED, &vb, nullptr),
            D3D_OK);
        ASSERT_EQ(device->CreateIndexBuffer(ibSize, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib,
                                            nullptr),
                  D3D_OK);
        void* data = nullptr;
        vb->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices.data(), vbSize);
        vb->Unlock();
        ib->Lock(0, 0, &data, 0);
        std::memcpy(data, indices.data(), ibSize);
        ib->Unlock();
        device->SetFVF(kLitFvf);
        device->SetStreamSource(0, vb, 0, sizeof(LitVertex));
        device->SetIndices(ib);
        // Culling is off, so the winding of the generated triangles does not matter.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, static_cast<UINT>(vertices.size()),
                                               0, static_cast<UINT>(indices.size() / 3)),
                  D3D_OK);
        // The stream and index bindings are cleared before the buffers are released, so the device
        // is left holding neither.
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        vb->Release();
        ib->Release();
    }

    // Checks that the pixels [left, right) x [top, bottom) have the colour and their neighbours
    // outside, across each edge, are still black.
    void ExpectCoversExactly(int left, int top, int right, int bottom, int r, int g, int b)
    {
        // Checks only two opposite inside corners and, for each edge, one pixel just past it, with
        // zero tolerance, so a half-pixel error on any edge fails.
        EXPECT_NEAR_PIXEL(At(left, top), r, g, b, 0);
        EXPECT_NEAR_PIXEL(At(right - 1, bottom - 1), r, g, b, 0);
        EXPECT_NEAR_PIXEL(At(left - 1, top), 0, 0, 0, 0);
        EXPECT_NEAR_PIXEL(At(right, bottom - 1), 0, 0, 0, 0);
        EXPECT_NEAR_PIXEL(At(left, top - 1), 0, 0, 0, 0);
        EXPECT_NEAR_PIXEL(At(right - 1, bottom), 0, 0, 0, 0);
    }

    // White diffuse and ambient make the lit colour equal the light's colour plus D3DRS_AMBIENT.
    void WhiteMaterial()
    {
        D3DMATERIAL9 material{};
        material.Diffuse = {1, 1, 1, 1};
        material.Ambient = {1, 1, 1, 1};
        device->SetMaterial(&material);
    }
};

TEST_F(RenderingTest, PretransformedQuadCoversExactlyItsPixels)
{
    DrawScreen(ScreenQuad(10, 20, 30, 25, 0xFFFFFFFF));
    ReadBack();
    // The quad must fill columns 10..29 and rows 20..24 and nothing beyond them.
    ExpectCoversExactly(10, 20, 30, 25, 255, 255, 255);
}

// These vertices skip the -0.5 shift; the sampled pixels lie well inside each triangle.
TEST_F(RenderingTest, CullingFollowsClockwiseFrontFaces)
{
    // Clockwise on screen (right, then down): a front face.
    const ScreenVertex clockwise[] = {
        {4, 4, 0.5f, 1, 0xFFFF0000}, {28, 4, 0.5f, 1, 0xFFFF0000}, {28, 28, 0.5f, 1, 0xFFFF0000}};
    const ScreenVertex counter[] = {
        {36, 4, 0.5f, 1, 0xFF00FF00}, {36, 28, 0.5f, 1, 0xFF00FF00}, {60, 28, 0.5f, 1, 0xFF00FF00}};
    device->SetFVF(kScreenFvf);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(ScreenVertex));
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, counter, sizeof(ScreenVertex));
    ReadBack();
    EXPECT_NEAR_PIXEL(At(24, 10), 255, 0, 0, 0);
    EXPECT_NEAR_PIXEL(At(40, 24), 0, 0, 0, 0);  // culled under the default D3DCULL_CCW

    // With D3DCULL_CW the clockwise red triangle is dropped and the green one drawn, the reverse
    // of the first pass. The clear between the passes removes the first pass's red.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(ScreenVertex));
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, counter, sizeof(ScreenVertex));
    ReadBack();
    EXPECT_NEAR_PIXEL(At(24, 10), 0, 0, 0, 0);
    EXPECT_NEAR_PIXEL(At(40, 24), 0, 255, 0, 0);
}

// Light slot 3 is used while slots 0 to 2 stay unset. The left side's normals point along -x,
// against the light's direction, and get full diffuse plus ambient. The right side gets only
// ambient, 20 per channel for a brightness of 60, which is why its threshold is 100. The centre
// faces the camera and gets ambient, so it is not black.
TEST_F(RenderingTest, LitSphereIsBrighterOnTheLitSide)
{
    WhiteMaterial();
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {1, 0, 0};  // travelling to the right: the left side faces it
    device->SetLight(3, &light);
    device->LightEnable(3, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_XRGB(20, 20, 20));
    DrawSphere();
    ReadBack();
    const int left = Brightness(Mean(21, 29, 27, 35));
    const int right = Brightness(Mean(37, 29, 43, 35));
    EXPECT_GT(left, 300);
    EXPECT_LT(right, 100);
    EXPECT_GT(Brightness(At(32, 32)), 0);
    EXPECT_EQ(Brightness(At(2, 2)), 0);  // outside the sphere
}

// The wall faces the camera with normal (0, 0, -1). The light sits 1 unit in front of it on the
// axis, where attenuation is 1 / (0.2 + 0.8 * 1) = 1, so the centre is near white. With Range 3,
// wall points more than sqrt(9 - 1) = 2.83 units from the axis receive nothing. The grid has 32 x
// 32 cells of two triangles each, 2048 triangles, so per-vertex lighting can follow the falloff.
TEST_F(RenderingTest, PointAndSpotLightsFallOff)
{
    WhiteMaterial();
    // A finely divided wall at z = 5 facing the camera: lighting is computed per vertex.
    std::vector<LitVertex> wall;
    const int cells = 32;
    auto corner = [&](int i, int j)
    { return LitVertex{-6.0f + 12.0f * i / cells, -6.0f + 12.0f * j / cells, 5.0f, 0.0f, 0.0f, -1.0f}; };
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j)
            wall.insert(wall.end(), {corner(i, j), corner(i + 1, j), corner(i + 1, j + 1), corner(i, j),
                                     corner(i + 1, j + 1), corner(i, j + 1)});
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const UINT triangles = static_cast<UINT>(wall.size() / 3);
    D3DLIGHT9 point{};
    point.Type = D3DLIGHT_POINT;
    point.Diffuse = {1, 1, 1, 1};
    point.Position = {0, 0, 4};
    point.Range = 3.0f;
    point.Attenuation0 = 0.2f;
    point.Attenuation1 = 0.8f;
    device->SetLight(0, &point);
    device->LightEnable(0, TRUE);
    device->SetFVF(kLitFvf);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, triangles, wall.data(), sizeof(LitVertex));
    ReadBack();
    const int centre = Brightness(Mean(30, 30, 34, 34));
    const int middle = Brightness(Mean(44, 30, 48, 34));
    const int edge = Brightness(Mean(60, 30, 64, 34));
    EXPECT_GT(centre, 600);
    EXPECT_LT(middle, centre);
    EXPECT_LT(edge, 10);  // beyond the light's range

    // Disabling the point light leaves the spot as the only light for the second pass.
    device->LightEnable(0, FALSE);
    D3DLIGHT9 spot{};
    spot.Type = D3DLIGHT_SPOT;
    spot.Diffuse = {1, 1, 1, 1};
    spot.Position = {0, 0, 0};
    spot.Direction = {0, 0, 1};
    spot.Range = 100.0f;
    spot.Attenuation0 = 1.0f;
    // Theta and Phi are full cone angles, so the inner half-angle is 0.15 and the outer 0.3; on
    // the wall 5 units away the lit disc reaches 5 * tan(0.3), about 1.55 units. Attenuation0 = 1
    // with no other terms removes distance falloff.
    spot.Theta = 0.3f;
    spot.Phi = 0.6f;
    spot.Falloff = 1.0f;
    device->SetLight(1, &spot);
    device->LightEnable(1, TRUE);
    // Clears away the point-lit image so that only the spot's light is measured.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, triangles, wall.data(), sizeof(LitVertex));
    ReadBack();
    EXPECT_GT(Brightness(Mean(31, 31, 33, 33)), 700);
    EXPECT_EQ(Brightness(Mean(2, 30, 8, 34)), 0);  // outside the cone
}

TEST_F(RenderingTest, ModulatedTextureShowsItsTexels)
{
    // Row by row: red, green in the top row and blue, white below. Each texel fills a 16 x 16
    // quadrant of the 32 x 32 quad, and each sample sits deep inside one quadrant, away from
    // filtered edges.
    IDirect3DTexture9* texture = MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    device->SetTexture(0, texture);
    device->SetFVF(kTexturedScreenFvf);
    const auto quad = TexturedQuad(0, 0, 32, 32);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad.data(), sizeof(TexturedScreenVertex)),
              D3D_OK);
    ReadBack();
    EXPECT_NEAR_PIXEL(At(4, 4), 255, 0, 0, 2);
    EXPECT_NEAR_PIXEL(At(27, 4), 0, 255, 0, 2);
    EXPECT_NEAR_PIXEL(At(4, 27), 0, 0, 255, 2);
    EXPECT_NEAR_PIXEL(At(27, 27), 255, 255, 255, 2);
    texture->Release();
}

// A level nothing was written to draws as zeros: here the second level of a
// texture whose first is white, shown by a quad a quarter of the texture's size.
TEST_F(RenderingTest, UnwrittenLevelsDrawAsZeros)
{
    // Level 1 is 4 x 4 and is never locked. The 8 x 8 quad shows level 0 one texel to a pixel. The
    // 4 x 4 quad shrinks the texture by two, so the point mip filter picks level 1. Pixel (30, 2)
    // lies outside both quads and keeps the grey clear, so the black at (18, 2) was drawn.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < 8; ++y)
        std::memset(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, 0xFF, 8 * 4);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0);
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    device->SetFVF(kTexturedScreenFvf);
    const auto whole = TexturedQuad(0, 0, 8, 8);
    const auto quarter = TexturedQuad(16, 0, 20, 4);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, whole.data(), sizeof(TexturedScreenVertex));
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quarter.data(), sizeof(TexturedScreenVertex));
    ReadBack();
    EXPECT_NEAR_PIXEL(At(4, 4), 255, 255, 255, 2);
    EXPECT_NEAR_PIXEL(At(18, 2), 0, 0, 0, 2);
    EXPECT_NEAR_PIXEL(At(30, 2), 0x80, 0x80, 0x80, 2);
    device->SetTexture(0, nullptr);
    texture->Release();
}

// Stage 0 passes the base texel alone. Stage 1 computes 2 x texel x current, and a grey of 0x80 /
// 255 is about 0.502, so 0xC8 = 200 becomes about 200.8. The tolerance of 3 covers that rounding.
// Stage 1 reads coordinate set 0 because the vertices carry only one set.
TEST_F(RenderingTest, Modulate2xWithGreyLightMapKeepsTheBase)
{
    IDirect3DTexture9* base = MakeTexture(1, 1, {0xFFC86432});
    IDirect3DTexture9* lightMap = MakeTexture(1, 1, {0xFF808080});
    device->SetTexture(0, base);
    device->SetTexture(1, lightMap);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    device->SetFVF(kTexturedScreenFvf);
    const auto quad = TexturedQuad(0, 0, 64, 64);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad.data(), sizeof(TexturedScreenVertex));
    ReadBack();
    EXPECT_NEAR_PIXEL(At(32, 32), 0xC8, 0x64, 0x32, 3);
    base->Release();
    lightMap->Release();
}

TEST_F(RenderingTest, LinearFogReachesTheFogColourAtTheEnd)
{
    // With lighting off, the vertices' blue diffuse is drawn as given, so only the fog changes it.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    device->SetRenderState(D3DRS_FOGCOLOR, D3DCOLOR_XRGB(255, 0, 0));
    const float start = 2.0f, end = 10.0f;
    // Render states are DWORDs, so a float state passes its bit pattern rather than a converted
    // integer.
    device->SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(start));
    device->SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(end));
    // x and y are scaled by z, so after the divide by w = z the wall spans x0..x1 across the
    // screen and its full height. Linear fog keeps (end - z) / (end - start) of the colour: z = 10
    // keeps 0 and is all red, z = 6 keeps 4 / 8 = 0.5 for about (128, 0, 127), and z = 1.5 gives
    // more than 1, clamped to all blue. The walls do not overlap in x.
    auto wall = [&](float z, float x0, float x1)
    {
        // x0..x1 at depth z in view space, full height.
        const ColoredVertex v[] = {{x0 * z, z, z, 0xFF0000FF},
                                   {x1 * z, z, z, 0xFF0000FF},
                                   {x1 * z, -z, z, 0xFF0000FF},
                                   {x0 * z, -z, z, 0xFF0000FF}};
        device->SetFVF(kColoredFvf);
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(ColoredVertex));
    };
    wall(10.0f, -1.0f, -0.5f);  // at the end: all fog
    wall(6.0f, -0.25f, 0.25f);  // half way
    wall(1.5f, 0.5f, 1.0f);     // before the start: no fog
    ReadBack();
    EXPECT_NEAR_PIXEL(At(8, 32), 255, 0, 0, 3);
    EXPECT_NEAR_PIXEL(At(32, 32), 128, 0, 127, 4);
    EXPECT_NEAR_PIXEL(At(56, 32), 0, 0, 255, 3);
}

// Field order matches the FVF set below: position and rhw, then diffuse, then specular.
TEST_F(RenderingTest, ScreenVerticesTakeTheirVertexFogFromTheSpecularAlpha)
{
    struct FoggedScreenVertex
    {
        float x, y, z, rhw;
        D3DCOLOR diffuse, specular;
    };
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    device->SetRenderState(D3DRS_FOGCOLOR, D3DCOLOR_XRGB(255, 0, 0));
    // Blue squares whose specular alpha says how much of their own colour remains.
    auto square = [&](float x0, BYTE factor)
    {
        // The fraction of blue kept is factor / 255: 0 keeps none, 128 keeps about half (127 red,
        // 128 blue), and 255 keeps all of it.
        const D3DCOLOR specular = D3DCOLOR_ARGB(factor, 0, 0, 0);
        const FoggedScreenVertex v[] = {{x0 - 0.5f, -0.5f, 0.5f, 1.0f, 0xFF0000FF, specular},
                                        {x0 + 15.5f, -0.5f, 0.5f, 1.0f, 0xFF0000FF, specular},
                                        {x0 + 15.5f, 31.5f, 0.5f, 1.0f, 0xFF0000FF, specular},
                                        {x0 - 0.5f, 31.5f, 0.5f, 1.0f, 0xFF0000FF, specular}};
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(FoggedScreenVertex)), D3D_OK);
    };
    square(0.0f, 0);
    square(16.0f, 128);
    square(32.0f, 255);
    // Without a specular colour the vertex's specular is 0: all fog.
    DrawScreen(ScreenQuad(48, 0, 64, 32, 0xFF0000FF));
    // Fog off: the colour as given.
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    DrawScreen(ScreenQuad(0, 32, 64, 64, 0xFF0000FF));
    ReadBack();
    EXPECT_NEAR_PIXEL(At(8, 16), 255, 0, 0, 3);
    EXPECT_NEAR_PIXEL(At(24, 16), 127, 0, 128, 4);
    EXPECT_NEAR_PIXEL(At(40, 16), 0, 0, 255, 3);
    EXPECT_NEAR_PIXEL(At(56, 16), 255, 0, 0, 3);
    EXPECT_NEAR_PIXEL(At(32, 48), 0, 0, 255, 3);
}

// Table fog on pretransformed vertices uses their z. With start 0 and end 1, the fraction of
// colour kept is 1 - z: z = 0 stays blue, and z = 0.75 keeps 0.25 for about (191, 0, 64).
TEST_F(RenderingTest, ScreenVerticesTakeTheirTableFogFromTheDepth)
{
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    device->SetRenderState(D3DRS_FOGCOLOR, D3DCOLOR_XRGB(255, 0, 0));
    const float start = 0.0f, end = 1.0f;
    device->SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(start));
    device->SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(end));
    DrawScreen(ScreenQuad(0, 0, 32, 64, 0xFF0000FF, 0.0f));
    DrawScreen(ScreenQuad(32, 0, 64, 64, 0xFF0000FF, 0.75f));
    ReadBack();
    EXPECT_NEAR_PIXEL(At(16, 32), 0, 0, 255, 3);
    EXPECT_NEAR_PIXEL(At(48, 32), 191, 0, 64, 4);
}

TEST_F(RenderingTest, AlphaTestCutsAndAlphaBlendMixes)
{
    // Alpha from the vertices (an empty stage reads its texture as opaque white).
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    // Alpha passes only when it is greater than 0x80. The 0x40 quad is rejected and the clear
    // shows through as black; the 0xC0 quad is drawn white.
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 0x80);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    DrawScreen(ScreenQuad(0, 0, 32, 32, 0x40FFFFFF));
    DrawScreen(ScreenQuad(32, 0, 64, 32, 0xC0FFFFFF));
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);

    DrawScreen(ScreenQuad(0, 32, 64, 64, 0xFF0000FF));
    // Source alpha 0x80 is 128 / 255, about 0.502, so red over the blue strip gives about 128 red
    // and 255 * 0.498, about 127, blue.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    DrawScreen(ScreenQuad(0, 32, 64, 64, 0x80FF0000));
    ReadBack();
    EXPECT_NEAR_PIXEL(At(16, 16), 0, 0, 0, 0);
    EXPECT_NEAR_PIXEL(At(48, 16), 255, 255, 255, 0);
    EXPECT_NEAR_PIXEL(At(32, 48), 128, 0, 127, 2);
}

// Direct3D leaves a disabled alpha operation under an enabled colour operation
// undefined; the engine's material stages rely on it passing the alpha of the
// stage before (the diffuse alpha on stage 0) on unchanged.
TEST_F(RenderingTest, DisabledAlphaUnderAnEnabledColourPassesThePreviousAlphaOn)
{
    // An opaque white texture: had a disabled alpha read it, the quads would be opaque.
    IDirect3DTexture9* opaque = MakeTexture(1, 1, {0xFFFFFFFF});
    device->SetTexture(0, opaque);
    device->SetTexture(1, opaque);
    // Stage 1 reads coordinate set 0, because the vertices carry only one set.
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    device->SetFVF(kTexturedScreenFvf);
    // Replaces every vertex colour so the diffuse alpha decides coverage; the quad spans the full
    // 64-row height between x0 and x1.
    auto quad = [&](float x0, float x1, D3DCOLOR color)
    {
        auto vertices = TexturedQuad(x0, 0, x1, 64);
        for (TexturedScreenVertex& v : vertices)
            v.color = color;
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vertices.data(), sizeof(TexturedScreenVertex)),
                  D3D_OK);
    };
    // A blue background for the two quads to blend over.
    DrawScreen(ScreenQuad(0, 0, 64, 64, 0xFF0000FF));
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

    // Left: stage 0 modulates the colour and disables alpha: the diffuse alpha (1/4) remains.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // Alpha 0x40 = 64 over blue gives about (64, 0, 191); an alpha read from the texture would
    // give pure red instead.
    quad(0, 32, 0x40FF0000);

    // Right: stage 0 selects the diffuse alpha (3/4), stage 1 modulates the
    // colour by the texture and disables alpha: stage 0's alpha remains.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // Alpha 0xC0 = 192 gives about (192, 0, 63).
    quad(32, 64, 0xC0FF0000);

    ReadBack();
    EXPECT_NEAR_PIXEL(At(16, 32), 64, 0, 191, 3);
    EXPECT_NEAR_PIXEL(At(48, 32), 192, 0, 63, 3);
    opaque->Release();
}

TEST_F(RenderingTest, OcclusionQueryCountsOnlyVisibleSamples)
{
    // GetData on a query that was never issued must return D3DERR_INVALIDCALL.
    IDirect3DQuery9* query = nullptr;
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &query), D3D_OK);
    DWORD count = 1;
    EXPECT_EQ(query->GetData(&count, sizeof(count), 0), D3DERR_INVALIDCALL);  // never issued
    // The wall fills the screen at depth 0.2, so a later square either fails the depth test behind
    // it or passes in front of it.
    DrawScreen(ScreenQuad(0, 0, 64, 64, 0xFF808080, 0.2f));                   // a near wall writing depth

    // Polls up to 2000 times, waiting 1 ms after each S_FALSE (not ready), and flushes so the
    // result can arrive. samples starts at 12345, so a call that wrote nothing cannot pass as 0 or
    // 256.
    auto samplesOf = [&](float z)
    {
        EXPECT_EQ(query->Issue(D3DISSUE_BEGIN), D3D_OK);
        DrawScreen(ScreenQuad(16, 16, 32, 32, 0xFFFFFFFF, z));
        EXPECT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
        DWORD samples = 12345;
        HRESULT result = S_FALSE;
        for (int i = 0; i < 2000 && result == S_FALSE; ++i)
        {
            result = query->GetData(&samples, sizeof(samples), D3DGETDATA_FLUSH);
            if (result == S_FALSE)
                SDL_Delay(1);
        }
        EXPECT_EQ(result, S_OK);
        return samples;
    };
    EXPECT_EQ(samplesOf(0.8f), 0u);    // behind the wall
    // The square at 0.1 covers 16 x 16 = 256 pixels, and that depth is written into the buffer.
    EXPECT_EQ(samplesOf(0.1f), 256u);  // in front: 16 x 16 pixels
    // Beginning twice restarts the count.
    ASSERT_EQ(query->Issue(D3DISSUE_BEGIN), D3D_OK);
    DrawScreen(ScreenQuad(0, 0, 64, 64, 0xFFFFFFFF, 0.1f));
    EXPECT_EQ(samplesOf(0.1f), 256u);
    query->Release();
}

TEST_F(RenderingTest, PointSpritesDrawTexturedSquares)
{
    // Top half red, bottom half green: the sprite's texture starts at its top left.
    IDirect3DTexture9* texture = MakeTexture(2, 2, {0xFFFF0000, 0xFFFF0000, 0xFF00FF00, 0xFF00FF00});
    device->SetTexture(0, texture);
    // The point size is a float passed as its bit pattern. A 16-pixel sprite centred on (32, 32)
    // covers 24..39 in each direction, so rows 27 and 37 fall in the red and green texel halves,
    // and row 18 and column 45 lie outside the sprite.
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    const float size = 16.0f;
    device->SetRenderState(D3DRS_POINTSIZE, std::bit_cast<DWORD>(size));
    const ScreenVertex point{32, 32, 0.5f, 1.0f, 0xFFFFFFFF};
    device->SetFVF(kScreenFvf);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof(point)), D3D_OK);
    ReadBack();
    EXPECT_NEAR_PIXEL(At(32, 27), 255, 0, 0, 2);
    EXPECT_NEAR_PIXEL(At(32, 37), 0, 255, 0, 2);
    EXPECT_NEAR_PIXEL(At(32, 18), 0, 0, 0, 0);  // outside the 16-pixel square
    EXPECT_NEAR_PIXEL(At(45, 32), 0, 0, 0, 0);
    texture->Release();
}

// A point with its own size (D3DFVF_PSIZE) and colour, in camera space.
struct SizedPoint
{
    float x, y, z;
    float size;
    D3DCOLOR color;
};
constexpr DWORD kSizedPointFvf = D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_DIFFUSE;

TEST_F(RenderingTest, ScaledPointSpritesGrowAsTheyNearWithinTheSizeLimits)
{
    // With lighting off, the white diffuse reaches the pixels, so every covered pixel counts as
    // lit.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
    // Screen size = viewport height x size / (2 x distance).
    device->SetRenderState(D3DRS_POINTSCALE_A, std::bit_cast<DWORD>(0.0f));
    device->SetRenderState(D3DRS_POINTSCALE_B, std::bit_cast<DWORD>(0.0f));
    device->SetRenderState(D3DRS_POINTSCALE_C, std::bit_cast<DWORD>(4.0f));
    device->SetRenderState(D3DRS_POINTSIZE_MIN, std::bit_cast<DWORD>(3.0f));
    device->SetRenderState(D3DRS_POINTSIZE_MAX, std::bit_cast<DWORD>(20.0f));
    device->SetFVF(kSizedPointFvf);
    // Counts lit pixels along row 32, through the centre of a point on the view axis. The clear
    // before each draw keeps the cases separate.
    auto widthOf = [&](float z, float size)
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        const SizedPoint point{0.0f, 0.0f, z, size, 0xFFFFFFFF};
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof(point)), D3D_OK);
        ReadBack();
        int lit = 0;
        for (int x = 0; x < static_cast<int>(kWidth); ++x)
            lit += Brightness(At(x, 32)) > 0 ? 1 : 0;
        return lit;
    };
    const struct
    {
        float z, size;
        int expected;
    } cases[] = {
        {8.0f, 1.0f, 4},    // 64 / 16
        {4.0f, 1.0f, 8},    // nearer: larger
        {2.0f, 1.0f, 16},
        {4.0f, 2.0f, 16},   // the vertex's own size counts
        {1.5f, 1.0f, 20},   // 21.3 clamped to the maximum
        {40.0f, 1.0f, 3},   // 0.8 raised to the minimum
    };
    for (const auto& c : cases)
        EXPECT_NEAR(widthOf(c.z, c.size), c.expected, 1) << "distance " << c.z << ", size " << c.size;
}

TEST_F(RenderingTest, BuffersBeyondTheDevicesMemoryAreOutOfMemory)
{
    // Buffers larger than 4096 bytes are refused with E_OUTOFMEMORY and the output pointer left
    // null, while exactly 4096 bytes is accepted. After the limit is set to 0, the 8192-byte index
    // buffer is accepted.
    varnholm::testing::LimitBufferMemory(4096);
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    EXPECT_EQ(device->CreateVertexBuffer(4097, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), E_OUTOFMEMORY);
    EXPECT_EQ(vb, nullptr);
    EXPECT_EQ(device->CreateIndexBuffer(8192, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), E_OUTOFMEMORY);
    EXPECT_EQ(ib, nullptr);
    ASSERT_EQ(device->CreateVertexBuffer(4096, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    vb->Release();
    varnholm::testing::LimitBufferMemory(0);
    ASSERT_EQ(device->CreateIndexBuffer(8192, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
    ib->Release();
}

TEST_F(RenderingTest, ResetKeepsManagedTexturesAndBuffers)
{
    IDirect3DTexture9* texture = MakeTexture(1, 1, {0xFF3060C0});
    IDirect3DVertexBuffer9* vb = nullptr;
    const auto quad = TexturedQuad(0, 0, 64, 64);
    ASSERT_EQ(device->CreateVertexBuffer(static_cast<UINT>(quad.size() * sizeof(quad[0])), 0,
                                         kTexturedScreenFvf, D3DPOOL_MANAGED, &vb, nullptr),
              D3D_OK);
    void* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, quad.data(), quad.size() * sizeof(quad[0]));
    vb->Unlock();
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Both states are changed away from their defaults so the checks after Reset can tell a reset
    // value from a kept one.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // The scene is ended before the device is lost and reset.
    device->EndScene();

    varnholm::testing::LoseDevice(device);
    varnholm::testing::MakeDeviceResettable(device);
    D3DPRESENT_PARAMETERS p = Parameters();
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    DWORD value = 0;
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CCW));
    device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_MODULATE));
    // Starts non-null so that the nullptr check shows GetTexture wrote the unbound state.
    IDirect3DBaseTexture9* bound = texture;
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);

    // Reopens a scene for this draw and for TearDown's EndScene.
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->SetTexture(0, texture);
    device->SetFVF(kTexturedScreenFvf);
    device->SetStreamSource(0, vb, 0, sizeof(TexturedScreenVertex));
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
    ReadBack();
    // The texel colour shows that the managed texture and vertex buffer kept their contents across
    // Reset.
    EXPECT_NEAR_PIXEL(At(32, 32), 0x30, 0x60, 0xC0, 2);
    // A fan of two triangles starting at vertex 1 needs vertices 1..4, but the buffer holds only
    // 0..3.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 1, 2), D3DERR_INVALIDCALL);  // past the buffer's end
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetTexture(0, nullptr);
    vb->Release();
    texture->Release();
}

// The device links an effect program's text once: asking again answers with the same program, or
// the same failure and message, and another text gets a program of its own.
TEST_F(RenderingTest, EffectProgramsAreLinkedOncePerText)
{
    using namespace varnholm::d3d9;
    const std::string vertex = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    const std::string fragment = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    const std::string other = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(0.5); }\n";
    const std::string broken = "#version 330 core\nout vec4 c;\nvoid main() { c = undefinedThing; }\n";

    // The cache is keyed by the two texts: the same pair returns the same pointer, and a changed
    // fragment text links a separate program with a different id.
    LinkedProgram* linked = LinkOnce(device, vertex, fragment);
    ASSERT_NE(linked, nullptr);
    EXPECT_NE(linked->id, 0u);
    EXPECT_EQ(LinkOnce(device, vertex, fragment), linked);
    LinkedProgram* second = LinkOnce(device, vertex, other);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, linked);
    EXPECT_NE(second->id, linked->id);

    // A failed link still returns an entry: id 0 marks the failure, and the log names the fragment
    // stage as "pixel code" along with the offending identifier. A null device returns nullptr
    // rather than an entry.
    LinkedProgram* failed = LinkOnce(device, vertex, broken);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->id, 0u);
    EXPECT_NE(failed->log.find("pixel code"), std::string::npos) << failed->log;
    EXPECT_NE(failed->log.find("undefinedThing"), std::string::npos) << failed->log;
    EXPECT_EQ(LinkOnce(device, vertex, broken), failed);
    EXPECT_EQ(LinkOnce(nullptr, vertex, fragment), nullptr);
}

TEST_F(RenderingTest, EffectProgramsReplaceTheFixedFunctionPipeline)
{
    using namespace varnholm::d3d9;
    // The raw gl calls below need the device's context to be current.
    ASSERT_TRUE(MakeDeviceCurrent(device));
    // Maps pixel positions 0..64 to clip space as x / 32 - 1; the vertex colour is ignored and
    // every fragment is green.
    const char* vertexSource =
        "#version 330 core\n"
        "layout(location = 0) in vec4 inPosition;\n"
        "void main() { gl_Position = vec4(inPosition.xy / 32.0 - 1.0, 0.0, 1.0); }\n";
    const char* fragmentSource =
        "#version 330 core\n"
        "out vec4 color;\n"
        "void main() { color = vec4(0.0, 1.0, 0.0, 1.0); }\n";
    const GLuint vertex = gl::CreateShader(GL_VERTEX_SHADER);
    gl::ShaderSource(vertex, 1, &vertexSource, nullptr);
    gl::CompileShader(vertex);
    const GLuint fragment = gl::CreateShader(GL_FRAGMENT_SHADER);
    gl::ShaderSource(fragment, 1, &fragmentSource, nullptr);
    gl::CompileShader(fragment);
    const GLuint program = gl::CreateProgram();
    gl::AttachShader(program, vertex);
    gl::AttachShader(program, fragment);
    gl::LinkProgram(program);
    GLint linked = GL_FALSE;
    gl::GetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(linked, GL_TRUE);

    // While the program is set it replaces the fixed-function stages, so the white quad comes out
    // green.
    UseEffectProgram(device, program);
    DrawScreen(ScreenQuad(0, 0, 64, 64, 0xFFFFFFFF));
    ReadBack();
    EXPECT_NEAR_PIXEL(At(20, 20), 0, 255, 0, 0);
    // Program 0 returns to fixed function: the left half is redrawn white, and the right half
    // keeps the green from the previous draw.
    UseEffectProgram(device, 0);
    DrawScreen(ScreenQuad(0, 0, 32, 64, 0xFFFFFFFF));
    ReadBack();
    EXPECT_NEAR_PIXEL(At(20, 20), 255, 255, 255, 0);
    EXPECT_NEAR_PIXEL(At(40, 20), 0, 255, 0, 0);
    // Makes the device's context current again so the deletes apply to the context the objects
    // were created in.
    MakeDeviceCurrent(device);
    gl::DeleteProgram(program);
    gl::DeleteShader(vertex);
    gl::DeleteShader(fragment);
}

}  // namespace
