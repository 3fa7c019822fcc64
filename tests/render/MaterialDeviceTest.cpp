/*
 * Builds the fixture that the material draw tests share. SetUp chains to TextureTest::SetUp, gives
 * the draw context identity world and view matrices with a 90-degree perspective, and points the
 * fixture's set at that context. Textures come from image files written through the base fixture,
 * loaded by name or through an atlas request. The state getters read back the device that
 * CurrentDevice names. To look at pixels, call BeginFrame, then DrawQuad, then EndFrame, then
 * PixelAtFraction. DrawQuad sizes its vertices for Perspective(), so changing that projection
 * moves every quad on screen.
 */
#include "MaterialDeviceTest.h"

#include <cmath>

namespace
{

// Left-handed perspective, 90 degrees, square, near 1, far 100.
Matrix Perspective()
{
    constexpr float zn = 1.0f, zf = 100.0f;
    Matrix m;
    m._11 = 1.0f;
    m._22 = 1.0f;
    // With _11 and _22 at 1, a view point at (z, z, z) lands on the top right corner of the
    // screen. Depth runs from 0 at z=1 to 1 at z=100; for example, z=5 gives (5·100/99 − 100/99)/5
    // ≈ 0.81.
    m._33 = zf / (zf - zn);
    m._34 = 1.0f;
    m._43 = -zn * zf / (zf - zn);
    m.kind = Matrix::KindGeneral;
    m.valid = 1;
    return m;
}

constexpr char kAtlas[] = R"(Width = 64;
Height = 64;
Format = "D3DFMT_A8R8G8B8";
Subs.left.FileName = "left.tga";
Subs.left.x1 = 0;
Subs.left.y1 = 0;
Subs.left.w = 32;
Subs.left.h = 64;
Subs.right.FileName = "right.tga";
Subs.right.x1 = 32;
Subs.right.y1 = 0;
Subs.right.w = 32;
Subs.right.h = 64;
Animation.blink = array("left", "right");
)";

}  // namespace

void MaterialDeviceTest::SetUp()
{
    TextureTest::SetUp();
    context.SetWorld(Matrix::Identity);
    context.view = Matrix::Identity;
    context.projection = Perspective();
    set.drawContext = &context;
}

Texture* MaterialDeviceTest::SolidTexture(const std::string& name, uint32_t argb)
{
    // With no dot, rfind returns npos and npos + 1 wraps to 0, so the whole name is taken as the
    // extension.
    const std::string extension = name.substr(name.rfind('.') + 1);
    WriteFile(name, SolidImage(extension, 4, 4, argb));
    Texture* texture = Get(name);
    // EXPECT_NE does not stop the test, so a failed load still hands null back to the caller.
    EXPECT_NE(texture, nullptr) << name;
    return texture;
}

Texture* MaterialDeviceTest::OpaqueTexture()
{
    return SolidTexture("opaque.bmp", 0xFF808080);
}

Texture* MaterialDeviceTest::AlphaTexture()
{
    return SolidTexture("alpha.png", 0x80FF0000);
}

Texture* MaterialDeviceTest::AtlasPart(const std::string& id)
{
    WriteFile("left.tga", SolidTga(32, 64, Red));
    WriteFile("right.tga", SolidTga(32, 64, Green));
    // All three files are rewritten on each call, so any part can be asked for first or alone.
    WriteText("atlas.ts", kAtlas);
    TextureRequest request = DiskRequest("atlas.ts", ReqAnimation);
    // The request holds the pointer from id.c_str(), so id must stay alive for the GetTexture
    // call.
    request.id = id.c_str();
    return manager.GetTexture(request);
}

DWORD MaterialDeviceTest::StageValue(int stage, D3DTEXTURESTAGESTATETYPE type) const
{
    // EXPECT_EQ reports a failed read without stopping, and the value is then whatever the call
    // left in it.
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(device()->GetTextureStageState(static_cast<DWORD>(stage), type, &value), D3D_OK);
    return value;
}

DWORD MaterialDeviceTest::RenderValue(D3DRENDERSTATETYPE state) const
{
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(device()->GetRenderState(state, &value), D3D_OK);
    return value;
}

DWORD MaterialDeviceTest::SamplerValue(int sampler, D3DSAMPLERSTATETYPE type) const
{
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(device()->GetSamplerState(static_cast<DWORD>(sampler), type, &value), D3D_OK);
    return value;
}

void MaterialDeviceTest::ExpectTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX& expected,
                                         const char* what) const
{
    D3DMATRIX actual{};
    // On a failed read, ASSERT_EQ leaves this helper at once, so no element is compared.
    ASSERT_EQ(device()->GetTransform(state, &actual), D3D_OK) << what;
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(actual.m[row][column], expected.m[row][column], 1e-6f)
                << what << ": row " << row << ", column " << column;
    }
}

void MaterialDeviceTest::BeginFrame(D3DCOLOR clear)
{
    // Depth is cleared to 1.0, the far end of the depth range, along with the colour.
    device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
    device()->BeginScene();
}

void MaterialDeviceTest::DrawQuad(float left, float right, float z, D3DCOLOR color)
{
    // Screen fractions to view space at depth z under the 90-degree projection.
    const float x0 = (2.0f * left - 1.0f) * z, x1 = (2.0f * right - 1.0f) * z;
    // For left 0, right 0.5 and z 5, x runs from −5 to 0, so x/z runs from −1 to 0, which is the
    // left half of the screen; y at ±z spans the full height.
    const MaterialVertex quad[4] = {
        {x0, z, z, 0, 0, -1, color, 0, 0, 0, 0},
        {x1, z, z, 0, 0, -1, color, 1, 0, 1, 0},
        {x1, -z, z, 0, 0, -1, color, 1, 1, 1, 1},
        {x0, -z, z, 0, 0, -1, color, 0, 1, 0, 1},
    };
    device()->SetFVF(kMaterialVertexFvf);
    // The four corners in order form a fan of two triangles.
    EXPECT_EQ(device()->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(MaterialVertex)), D3D_OK);
}

void MaterialDeviceTest::EndFrame()
{
    device()->EndScene();
    // The read-back comes after EndScene, so the pixels are those of the finished scene.
    app.ReadBack();
}

Rgba MaterialDeviceTest::PixelAtFraction(float x, float y) const
{
    // Fractions are truncated to whole pixels.
    return app.PixelAt(static_cast<int>(x * OffscreenApplication::Width),
                       static_cast<int>(y * OffscreenApplication::Height));
}
