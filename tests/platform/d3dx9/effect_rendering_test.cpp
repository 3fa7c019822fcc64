// Effects drawing on the offscreen device: per-pixel lighting in two permutations, shared values
// reaching the GPU, texture sampling, depth, fog and the alpha test of the wrapper.

#include "effect_fixture.h"

#include "platform/d3d9/gl.h"
#include "platform/d3dx9/effect_runtime.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace
{

struct QuadVertex
{
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
constexpr DWORD kQuadFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// A small lit material: the vertex code hands the object-space position and normal to the pixel
// code, which adds an ambient term and one directional (DIR1) or one point light (POINT1).
const char* const kLitEffect = R"(
#ifndef NUMDIR
#define NUMDIR 0
#endif
#ifndef NUMPOINT
#define NUMPOINT 0
#endif
shared float4x4 WorldViewProj = {1, 0, 0, 0,  0, 1, 0, 0,  0, 0, 1, 0,  0, 0, 0, 1};
shared float4 Ambient = {0.1, 0.1, 0.1, 1};
shared float4 Tint = {0.5, 0.5, 0.5, 1};
shared float4 Dir1Dir = {0, 0, 1, 0};
shared float4 Point1Pos = {-1, 0, 0, 1};
shared texture Picture;
sampler2D PictureSampler = sampler_state {
    Texture = <Picture>; MinFilter = Point; MagFilter = Point; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
};

glsl Varyings {
    VARYING vec3 objectPosition;
    VARYING vec3 objectNormal;
    VARYING vec2 uv;
}
glsl QuadVS {
    vec4 vs_main()
    {
        objectPosition = POSITION.xyz;
        objectNormal = NORMAL;
        uv = TEXCOORD0;
        return WorldViewProj * vec4(POSITION.xyz, 1.0);
    }
}
// Hands the wrapper its own fog distance (as range fog would): three units away.
glsl FarVS {
    vec4 vs_main()
    {
        objectPosition = POSITION.xyz;
        objectNormal = NORMAL;
        uv = TEXCOORD0;
        FogDistance = 3.0;
        return WorldViewProj * vec4(POSITION.xyz, 1.0);
    }
}
glsl LitPS {
    vec4 ps_main()
    {
        vec3 n = normalize(objectNormal);
        vec3 light = Ambient.rgb;
#if defined(DIR1)
        light += vec3(max(dot(n, -normalize(Dir1Dir.xyz)), 0.0));
#endif
#if defined(POINT1)
        vec3 toLight = Point1Pos.xyz - objectPosition;
        float d = length(toLight);
        light += vec3(max(dot(n, toLight / d), 0.0) / (d * d));
#endif
        return vec4(Tint.rgb * light, Tint.a);
    }
}
glsl TexturedPS {
    vec4 ps_main() { return texture(PictureSampler, uv); }
}
// Alpha runs from 0 at the left edge to 1 at the right.
glsl RampPS {
    vec4 ps_main() { return vec4(Tint.rgb, objectPosition.x * 0.5 + 0.5); }
}
// Red above the middle, blue below: shows which way up the image is.
glsl UpPS {
    vec4 ps_main() { return objectPosition.y > 0.0 ? vec4(1, 0, 0, 1) : vec4(0, 0, 1, 1); }
}

technique Lit < int DIR = NUMDIR; int POINT = NUMPOINT; > { pass { VertexShader = QuadVS; PixelShader = LitPS; } }
technique Textured { pass { VertexShader = QuadVS; PixelShader = TexturedPS; } }
technique Ramp { pass { VertexShader = QuadVS; PixelShader = RampPS; } }
technique Far { pass { VertexShader = FarVS; PixelShader = LitPS; } }
technique Up { pass { VertexShader = QuadVS; PixelShader = UpPS; } }
)";

DWORD FloatBits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

class EffectRenderingTest : public EffectTest
{
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        ASSERT_NE(device, nullptr);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        pool = NewPool();
    }
    void TearDown() override
    {
        if (device != nullptr)
            device->EndScene();
        EffectTest::TearDown();
    }

    ID3DXEffect* Lit(int dirs, int points)
    {
        std::vector<std::pair<std::string, std::string>> macros;
        if (dirs > 0)
            macros.push_back({"DIR1", ""});
        if (points > 0)
            macros.push_back({"POINT1", ""});
        macros.push_back({"NUMDIR", std::to_string(dirs)});
        macros.push_back({"NUMPOINT", std::to_string(points)});
        std::string errors;
        ID3DXEffect* effect = Keep(Create(kLitEffect, macros, pool, &errors));
        EXPECT_NE(effect, nullptr) << errors;
        return effect;
    }

    static void SetTint(ID3DXEffect* effect, const D3DXVECTOR4& tint)
    {
        ASSERT_EQ(effect->SetVector(effect->GetParameterByName(nullptr, "Tint"), &tint), D3D_OK);
    }

    void SetRenderStates(std::initializer_list<std::pair<D3DRENDERSTATETYPE, DWORD>> states)
    {
        for (const auto& [state, value] : states)
            ASSERT_EQ(device->SetRenderState(state, value), D3D_OK);
    }

    D3DXHANDLE Technique(ID3DXEffect* effect, const char* name)
    {
        D3DXHANDLE technique = nullptr;
        while (effect->FindNextValidTechnique(technique, &technique) == D3D_OK && technique != nullptr)
        {
            D3DXTECHNIQUE_DESC desc{};
            effect->GetTechniqueDesc(technique, &desc);
            if (std::strcmp(desc.Name, name) == 0)
                return technique;
        }
        ADD_FAILURE() << "no valid technique " << name << ": " << varnholm::d3dx9::EffectLinkLog(effect);
        return nullptr;
    }

    // Draws the quad x, y in [x0, x1] x [-1, 1] at depth z (clip space, identity transform) with
    // the named technique, then reads the back buffer.
    void Draw(ID3DXEffect* effect, const char* technique, float z = 0.5f, float x0 = -1.0f, float x1 = 1.0f)
    {
        const std::vector<QuadVertex> quad = {
            {x0, 1, z, 0, 0, -1, 0, 0},
            {x1, 1, z, 0, 0, -1, 1, 0},
            {x1, -1, z, 0, 0, -1, 1, 1},
            {x0, -1, z, 0, 0, -1, 0, 1},
        };
        DrawFan(effect, technique, quad);
    }

    void DrawFan(ID3DXEffect* effect, const char* technique, const std::vector<QuadVertex>& fan)
    {
        ASSERT_EQ(effect->SetTechnique(Technique(effect, technique)), D3D_OK);
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
        for (UINT p = 0; p < passes; ++p)
        {
            ASSERT_EQ(effect->Pass(p), D3D_OK);
            device->SetFVF(kQuadFvf);
            ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, static_cast<UINT>(fan.size() - 2),
                                              fan.data(), sizeof(QuadVertex)),
                      D3D_OK);
        }
        ASSERT_EQ(effect->End(), D3D_OK);
        ReadBack();
    }

    static int Brightness(const Pixel& p) { return p.r + p.g + p.b; }

    ID3DXEffectPool* pool = nullptr;
};

TEST_F(EffectRenderingTest, DirectionalAndPointPermutationsLightTheQuadDifferently)
{
    ID3DXEffect* unlit = Lit(0, 0);
    ID3DXEffect* directional = Lit(1, 0);
    ID3DXEffect* point = Lit(0, 1);
    ASSERT_TRUE(unlit && directional && point);

    Draw(unlit, "Lit");
    const Pixel ambientOnly = Mean(28, 28, 36, 36);
    EXPECT_NEAR_PIXEL(ambientOnly, 13, 13, 13, 3);

    // A directional light straight at the quad lights it evenly: (0.1 + 1) * 0.5.
    Draw(directional, "Lit");
    const Pixel dirLeft = Mean(4, 28, 12, 36), dirRight = Mean(52, 28, 60, 36);
    EXPECT_NEAR_PIXEL(dirLeft, 140, 140, 140, 6);
    EXPECT_NEAR(Brightness(dirLeft), Brightness(dirRight), 6);

    // The point light sits 0.5 in front of the left edge (the quad lies at z = 0.5): bright there, falling
    // off to the right.
    Draw(point, "Lit");
    const Pixel pointLeft = Mean(2, 28, 8, 36), pointMiddle = Mean(28, 28, 36, 36),
                pointRight = Mean(56, 28, 62, 36);
    EXPECT_GT(pointLeft.r, 200);
    EXPECT_GT(Brightness(pointLeft), Brightness(pointMiddle) + 100);
    EXPECT_GT(Brightness(pointMiddle), Brightness(pointRight));
    EXPECT_LT(pointRight.r, 40);
    EXPECT_GT(pointRight.r, ambientOnly.r);

    // Turning the directional light away leaves the ambient term.
    const D3DXVECTOR4 away{0, 0, -1, 0};
    ASSERT_EQ(directional->SetVector(directional->GetParameterByName(nullptr, "Dir1Dir"), &away), D3D_OK);
    Draw(directional, "Lit");
    EXPECT_NEAR_PIXEL(Mean(28, 28, 36, 36), ambientOnly.r, ambientOnly.g, ambientOnly.b, 3);
}

TEST_F(EffectRenderingTest, SharedValuesSetThroughOneEffectReachTheOthersPrograms)
{
    ID3DXEffect* directional = Lit(1, 0);
    ID3DXEffect* point = Lit(0, 1);
    ASSERT_TRUE(directional && point);
    Draw(directional, "Lit");  // links and uploads once with the initial tint

    // Set the tint through the point-light effect; the directional one draws with it.
    SetTint(point, {0, 0.8f, 0, 1});
    Draw(directional, "Lit");
    EXPECT_NEAR_PIXEL(Mean(28, 28, 36, 36), 0, 224, 0, 6);
}

TEST_F(EffectRenderingTest, ImagesComeOutTheRightWayUp)
{
    ID3DXEffect* effect = Lit(0, 0);
    ASSERT_NE(effect, nullptr);
    Draw(effect, "Up");
    EXPECT_NEAR_PIXEL(Mean(28, 8, 36, 16), 255, 0, 0, 2);
    EXPECT_NEAR_PIXEL(Mean(28, 48, 36, 56), 0, 0, 255, 2);

    // Texture rows come out top row first, as Direct3D lays them out.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const D3DCOLOR texels[2][2] = {{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFFFFFFFF}};
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, texels[y], sizeof(texels[y]));
    texture->UnlockRect(0);
    ASSERT_EQ(effect->SetTexture(effect->GetParameterByName(nullptr, "Picture"), texture), D3D_OK);
    texture->Release();
    Draw(effect, "Textured");
    EXPECT_NEAR_PIXEL(Mean(8, 8, 24, 24), 255, 0, 0, 2);
    EXPECT_NEAR_PIXEL(Mean(40, 8, 56, 24), 0, 255, 0, 2);
    EXPECT_NEAR_PIXEL(Mean(8, 40, 24, 56), 0, 0, 255, 2);
    EXPECT_NEAR_PIXEL(Mean(40, 40, 56, 56), 255, 255, 255, 2);
    device->SetTexture(0, nullptr);
}

TEST_F(EffectRenderingTest, DepthRunsFromZeroToOneAsInDirect3D)
{
    ID3DXEffect* effect = Lit(1, 0);
    ASSERT_NE(effect, nullptr);
    // Far quad drawn after the near one on the right half: hidden.
    SetTint(effect, {1, 0, 0, 1});
    Draw(effect, "Lit", 0.2f, 0.0f, 1.0f);
    SetTint(effect, {0, 0, 1, 1});
    Draw(effect, "Lit", 0.8f, -1.0f, 1.0f);
    EXPECT_NEAR_PIXEL(Mean(40, 28, 56, 36), 255, 0, 0, 2);
    EXPECT_NEAR_PIXEL(Mean(8, 28, 24, 36), 0, 0, 255, 2);

    // Depth below 0 lies in front of the near plane: clipped, although OpenGL's own range would
    // keep it.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    Draw(effect, "Lit", -0.3f);
    EXPECT_NEAR_PIXEL(Mean(28, 28, 36, 36), 0, 0, 0, 2);
}

TEST_F(EffectRenderingTest, FogFadesToTheFogColour)
{
    ID3DXEffect* effect = Lit(1, 0);
    ASSERT_NE(effect, nullptr);
    SetTint(effect, {1, 1, 1, 1});
    SetRenderStates(
        {{D3DRS_FOGENABLE, TRUE}, {D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR}, {D3DRS_FOGCOLOR, 0xFF00FF00}});

    // The quad lies at distance w = 1. Linear fog: (end - 1) / (end - start) of the colour stays.
    struct Case
    {
        float start, end;
        int red;  // the white quad's red channel left after fog
    };
    for (const Case& c : {Case{0.0f, 0.5f, 0}, Case{0.0f, 2.0f, 128}, Case{0.0f, 1000.0f, 255}})
    {
        device->SetRenderState(D3DRS_FOGSTART, FloatBits(c.start));
        device->SetRenderState(D3DRS_FOGEND, FloatBits(c.end));
        Draw(effect, "Lit");
        SCOPED_TRACE(c.end);
        EXPECT_NEAR_PIXEL(Mean(28, 28, 36, 36), c.red, 255, c.red, 3);
    }
    // Vertex code that sets FogDistance decides the distance itself: 3 of a 0..6 range leaves half.
    device->SetRenderState(D3DRS_FOGEND, FloatBits(6.0f));
    Draw(effect, "Far");
    EXPECT_NEAR_PIXEL(Mean(28, 28, 36, 36), 128, 255, 128, 3);

    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    Draw(effect, "Lit");
    EXPECT_NEAR_PIXEL(Mean(28, 28, 36, 36), 255, 255, 255, 2);
}

TEST_F(EffectRenderingTest, AlphaTestDiscardsAsTheDeviceStatesSay)
{
    ID3DXEffect* effect = Lit(0, 0);
    ASSERT_NE(effect, nullptr);
    SetTint(effect, {1, 1, 1, 1});
    // The ramp's alpha lies below 128 on the left half and above it on the right.
    struct Case
    {
        DWORD enabled;
        D3DCMPFUNC func;
        int left, right;  // the white quad's channels left on each half
    };
    for (const Case& c : {Case{TRUE, D3DCMP_GREATEREQUAL, 0, 255}, Case{TRUE, D3DCMP_LESS, 255, 0},
                          Case{FALSE, D3DCMP_LESS, 255, 255}})
    {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << ", func " << c.func);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        SetRenderStates(
            {{D3DRS_ALPHATESTENABLE, c.enabled}, {D3DRS_ALPHAREF, 128}, {D3DRS_ALPHAFUNC, c.func}});
        Draw(effect, "Ramp");
        EXPECT_NEAR_PIXEL(Mean(4, 28, 24, 36), c.left, c.left, c.left, 0);
        EXPECT_NEAR_PIXEL(Mean(40, 28, 60, 36), c.right, c.right, c.right, 0);
    }
}

// What the engine does for more lights than one technique takes: the second light group is drawn
// over the first with depth "equal" and additive blending, by another permutation's program. Both
// programs must produce the same depth for every pixel of a slanted quad in perspective.
TEST_F(EffectRenderingTest, LightGroupsAddUpOverMultiplePasses)
{
    ID3DXEffect* directional = Lit(1, 0);
    ID3DXEffect* point = Lit(0, 1);
    ASSERT_TRUE(directional && point);
    // The quad 3 units ahead, leaning away to the right, through a 90-degree perspective.
    const float zn = 1.0f, zf = 100.0f, q = zf / (zf - zn);
    D3DXMATRIX worldViewProj{};
    worldViewProj._11 = worldViewProj._22 = 1.0f;
    worldViewProj._33 = q;
    worldViewProj._34 = 1.0f;
    worldViewProj._43 = 3.0f * q - zn * q;
    worldViewProj._44 = 3.0f;
    ASSERT_EQ(point->SetMatrix(point->GetParameterByName(nullptr, "WorldViewProj"), &worldViewProj), D3D_OK);
    const D3DXVECTOR4 nearLight{-1, 0, -0.5f, 1};
    point->SetVector(point->GetParameterByName(nullptr, "Point1Pos"), &nearLight);
    const std::vector<QuadVertex> slanted = {
        {-2, 2, -1, 0, 0, -1, 0, 0},
        {2, 2, 1, 0, 0, -1, 1, 0},
        {2, -2, 1, 0, 0, -1, 1, 1},
        {-2, -2, -1, 0, 0, -1, 0, 1},
    };
    const D3DXHANDLE ambient = point->GetParameterByName(nullptr, "Ambient");
    const D3DXVECTOR4 grey{0.1f, 0.1f, 0.1f, 1}, black{0, 0, 0, 0};
    auto clear = [&] { device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0); };

    // Each group alone.
    point->SetVector(ambient, &grey);
    DrawFan(directional, "Lit", slanted);
    const std::vector<std::uint8_t> first = pixels;
    clear();
    point->SetVector(ambient, &black);  // ambient light is added by the first group only
    DrawFan(point, "Lit", slanted);
    const std::vector<std::uint8_t> second = pixels;

    // Both, the second group added on top.
    clear();
    point->SetVector(ambient, &grey);
    DrawFan(directional, "Lit", slanted);
    point->SetVector(ambient, &black);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_EQUAL);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    DrawFan(point, "Lit", slanted);

    int covered = 0, mismatched = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        if (first[i + 2] == 0)
            continue;  // outside the quad
        ++covered;
        const int expected = std::min(255, first[i + 2] + second[i + 2]);
        if (std::abs(pixels[i + 2] - expected) > 2)
            ++mismatched;
    }
    EXPECT_GT(covered, 1000);
    EXPECT_EQ(mismatched, 0);
}

// Effects made from the same text draw with one program, built once; each still draws with its
// own values, whichever drew last.
TEST_F(EffectRenderingTest, EffectsOfOneTextShareTheirProgramButNotTheirValues)
{
    const char* const source = R"(
float4 Colour = {1, 1, 1, 1};
glsl VS { vec4 vs_main() { return vec4(POSITION.xyz, 1.0); } }
glsl PS { vec4 ps_main() { return Colour; } }
technique Plain { pass { VertexShader = VS; PixelShader = PS; } }
)";
    ID3DXEffect* red = Keep(Create(source, {}, nullptr));
    ID3DXEffect* green = Keep(Create(source, {}, nullptr));
    ASSERT_TRUE(red && green);
    const D3DXVECTOR4 redColour{1, 0, 0, 1}, greenColour{0, 1, 0, 1};
    ASSERT_EQ(red->SetVector(red->GetParameterByName(nullptr, "Colour"), &redColour), D3D_OK);
    ASSERT_EQ(green->SetVector(green->GetParameterByName(nullptr, "Colour"), &greenColour), D3D_OK);
    auto drawnProgram = []
    {
        GLint program = 0;
        varnholm::d3d9::gl::GetIntegerv(GL_CURRENT_PROGRAM, &program);
        return program;
    };

    Draw(red, "Plain");
    EXPECT_NEAR_PIXEL(At(32, 32), 255, 0, 0, 2);
    const GLint redProgram = drawnProgram();
    Draw(green, "Plain");
    EXPECT_NEAR_PIXEL(At(32, 32), 0, 255, 0, 2);
    EXPECT_EQ(drawnProgram(), redProgram);
    Draw(red, "Plain");
    EXPECT_NEAR_PIXEL(At(32, 32), 255, 0, 0, 2);

    // Made again after a lost device, the effect finds its program already built.
    ASSERT_EQ(red->OnLostDevice(), D3D_OK);
    ID3DXEffect* again = Keep(Create(source, {}, nullptr));
    ASSERT_NE(again, nullptr);
    Draw(again, "Plain");
    EXPECT_NEAR_PIXEL(At(32, 32), 255, 255, 255, 2);
    EXPECT_EQ(drawnProgram(), redProgram);
}

}  // namespace
