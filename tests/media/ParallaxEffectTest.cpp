// The parallax effect drawing on the offscreen device: the lighting of each light slot, the
// normal map read in the mesh's tangent frame, the parallax shift and the range fog.

#include "platform/d3dx9/effect_fixture.h"

#include <bit>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "EffectSets.h"

using varnholm::effects::ParallaxEffectSets;

namespace
{

// Position, normal, texture coordinates and the tangent frame, as the Bump meshes carry them.
struct BumpVertex
{
    float x, y, z;
    float nx, ny, nz;
    float u, v;
    float tx, ty, tz;
    float bx, by, bz;
};

const D3DVERTEXELEMENT9 kBumpDeclaration[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 32, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    {0, 44, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BINORMAL, 0},
    D3DDECL_END(),
};

// The macro set of each light combination, by its counts.
enum Combination
{
    NoLight = 0,
    OneDir = 1,
    OnePoint = 4,
    DirAndTwoPoints = 7,
};

class ParallaxEffectTest : public EffectTest
{
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        ASSERT_NE(device, nullptr);
        std::ifstream in(VARNHOLM_PARALLAX_EFFECT, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        source = text.str();
        ASSERT_FALSE(source.empty());
        ASSERT_EQ(device->CreateVertexDeclaration(kBumpDeclaration, &declaration), D3D_OK);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        pool = NewPool();
    }
    void TearDown() override
    {
        if (declaration != nullptr)
            declaration->Release();
        for (IDirect3DTexture9* texture : textures)
            texture->Release();
        EffectTest::TearDown();
    }

    ID3DXEffect* Effect(Combination combination)
    {
        std::vector<std::pair<std::string, std::string>> macros;
        const auto sets = ParallaxEffectSets("Parallax_T.fx");
        for (const MacroDefinition& macro : sets[combination].macros)
            macros.push_back({macro.name.Text(), macro.definition.Text()});
        std::string errors;
        ID3DXEffect* effect = Keep(Create(source, macros, pool, &errors));
        EXPECT_NE(effect, nullptr) << errors;
        return effect;
    }

    // A texture of one colour, or of two: the left half and the right half.
    IDirect3DTexture9* Texture(D3DCOLOR left, D3DCOLOR right)
    {
        constexpr UINT kSize = 64;
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(kSize, kSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
                  D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < kSize; ++y)
        {
            auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
            for (UINT x = 0; x < kSize; ++x)
                row[x] = x < kSize / 2 ? left : right;
        }
        texture->UnlockRect(0);
        textures.push_back(texture);
        return texture;
    }

    // Normal-map texel of a tangent-space normal and a height, as the engine's normal maps hold them.
    static D3DCOLOR NormalTexel(float x, float y, float z, float height)
    {
        const auto byte = [](float value) { return static_cast<D3DCOLOR>((value * 0.5f + 0.5f) * 255.0f + 0.5f); };
        return D3DCOLOR_ARGB(static_cast<D3DCOLOR>(height * 255.0f + 0.5f), byte(x), byte(y), byte(z));
    }

    void Set(ID3DXEffect* effect, const char* name, const D3DXVECTOR4& value)
    {
        ASSERT_EQ(effect->SetVector(effect->GetParameterByName(nullptr, name), &value), D3D_OK) << name;
    }
    void Set(ID3DXEffect* effect, const char* name, float value)
    {
        ASSERT_EQ(effect->SetFloat(effect->GetParameterByName(nullptr, name), value), D3D_OK) << name;
    }
    void SetMatrix(ID3DXEffect* effect, const char* name, const D3DXMATRIX& value)
    {
        ASSERT_EQ(effect->SetMatrix(effect->GetParameterByName(nullptr, name), &value), D3D_OK) << name;
    }

    // Identity transforms, the eye in front of the quad, a diffuse colour and a flat normal map
    // at half height; no ambient light.
    void Prepare(ID3DXEffect* effect, D3DCOLOR diffuse)
    {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        SetMatrix(effect, "WorldViewProj", identity);
        SetMatrix(effect, "WorldView", identity);
        Set(effect, "EyePosition", {0, 0, -10, 1});
        Set(effect, "Ambient", {0, 0, 0, 0});
        Set(effect, "SpecularPower", 20.0f);
        SetMaps(effect, Texture(diffuse, diffuse), NormalTexel(0, 0, 1, 0.5f));
    }

    void SetMaps(ID3DXEffect* effect, IDirect3DTexture9* diffuse, D3DCOLOR normalTexel)
    {
        ASSERT_EQ(effect->SetTexture(effect->GetParameterByName(nullptr, "DiffuseMap"), diffuse), D3D_OK);
        ASSERT_EQ(effect->SetTexture(effect->GetParameterByName(nullptr, "NormalMap"),
                                     Texture(normalTexel, normalTexel)),
                  D3D_OK);
    }

    // Draws the quad over the whole target, facing the eye: x along +u, y down along +v, the
    // normal towards the viewer (-z), then reads the picture back.
    void Draw(ID3DXEffect* effect)
    {
        const BumpVertex quad[] = {
            {-1, 1, 0.5f, 0, 0, -1, 0, 0, 1, 0, 0, 0, -1, 0},
            {1, 1, 0.5f, 0, 0, -1, 1, 0, 1, 0, 0, 0, -1, 0},
            {1, -1, 0.5f, 0, 0, -1, 1, 1, 1, 0, 0, 0, -1, 0},
            {-1, -1, 0.5f, 0, 0, -1, 0, 1, 1, 0, 0, 0, -1, 0},
        };
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        D3DXHANDLE technique = nullptr;
        ASSERT_EQ(effect->FindNextValidTechnique(nullptr, &technique), D3D_OK);
        ASSERT_NE(technique, nullptr) << "the technique does not link";
        ASSERT_EQ(effect->SetTechnique(technique), D3D_OK);
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
        ASSERT_EQ(passes, 1u);
        ASSERT_EQ(effect->Pass(0), D3D_OK);
        device->SetVertexDeclaration(declaration);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(BumpVertex)), D3D_OK);
        ASSERT_EQ(effect->End(), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        ReadBack();
    }

    Pixel Centre() const { return Mean(28, 28, 36, 36); }

    // The first column of the middle row, away from the edges (the maps wrap around), whose red
    // channel passes half way.
    int EdgeColumn() const
    {
        for (int x = 12; x < static_cast<int>(width) - 12; ++x)
            if (At(x, 32).r >= 128)
                return x;
        return -1;
    }

    std::string source;
    ID3DXEffectPool* pool = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    std::vector<IDirect3DTexture9*> textures;
};

TEST_F(ParallaxEffectTest, AmbientLightsTheBaseMapAlone)
{
    ID3DXEffect* effect = Effect(NoLight);
    ASSERT_NE(effect, nullptr);
    Prepare(effect, D3DCOLOR_XRGB(200, 100, 40));
    Set(effect, "Ambient", {0.5f, 0.5f, 0.5f, 1});
    Draw(effect);
    EXPECT_NEAR_PIXEL(Centre(), 100, 50, 20, 3);
}

TEST_F(ParallaxEffectTest, DirectionalLightGivesDiffuseAndBlinnSpecular)
{
    ID3DXEffect* effect = Effect(OneDir);
    ASSERT_NE(effect, nullptr);
    Prepare(effect, D3DCOLOR_XRGB(200, 100, 40));
    Set(effect, "Dir1Dir", {0, 0, 1, 1});  // travelling into the quad, from the eye's side
    Set(effect, "Dir1Diff", {0.5f, 0.5f, 0.5f, 1});
    Set(effect, "Dir1Spec", {0, 0, 0, 1});
    Draw(effect);
    EXPECT_NEAR_PIXEL(Centre(), 100, 50, 20, 3);

    Set(effect, "Dir1Diff", {0, 0, 0, 1});
    Set(effect, "Dir1Spec", {1, 1, 1, 1});
    Draw(effect);
    EXPECT_NEAR_PIXEL(Centre(), 255, 255, 255, 4);
    // A higher power narrows the highlight: the corners, 4 degrees off, fall behind.
    Set(effect, "SpecularPower", 200.0f);
    Draw(effect);
    EXPECT_NEAR(Centre().r, 255, 4);
    EXPECT_LT(Mean(0, 0, 4, 4).r, 200);

    Set(effect, "Dir1Dir", {0, 0, -1, 1});  // from behind: nothing
    Draw(effect);
    EXPECT_NEAR_PIXEL(Centre(), 0, 0, 0, 2);
}

TEST_F(ParallaxEffectTest, NormalMapIsReadInTheTangentFrame)
{
    ID3DXEffect* effect = Effect(OneDir);
    ASSERT_NE(effect, nullptr);
    Prepare(effect, D3DCOLOR_XRGB(200, 200, 200));
    Set(effect, "Dir1Diff", {1, 1, 1, 1});
    Set(effect, "Dir1Spec", {0, 0, 0, 1});
    struct Case
    {
        const char* what;
        float nx, ny, nz;  // the normal map's tangent-space normal
        D3DXVECTOR4 lightDirection;
        int red;
    };
    const Case cases[] = {
        {"flat, light grazing from +x", 0, 0, 1, {-1, 0, 0, 1}, 0},
        {"tilted to +u, light from +x", 1, 0, 0, {-1, 0, 0, 1}, 200},
        {"tilted to +u, light from -x", 1, 0, 0, {1, 0, 0, 1}, 0},
        {"tilted to +v, light from below", 0, 1, 0, {0, 1, 0, 1}, 200},
        {"tilted to +v, light from above", 0, 1, 0, {0, -1, 0, 1}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetMaps(effect, Texture(D3DCOLOR_XRGB(200, 200, 200), D3DCOLOR_XRGB(200, 200, 200)),
                NormalTexel(c.nx, c.ny, c.nz, 0.5f));
        Set(effect, "Dir1Dir", c.lightDirection);
        Draw(effect);
        EXPECT_NEAR(Centre().r, c.red, 6);
    }
}

TEST_F(ParallaxEffectTest, PointLightsFadeWithDistanceAndSlotsCountAcrossTypes)
{
    ID3DXEffect* point = Effect(OnePoint);
    ASSERT_NE(point, nullptr);
    Prepare(point, D3DCOLOR_XRGB(200, 100, 40));
    Set(point, "Point1Pos", {0, 0, -1, 1});
    Set(point, "Point1Att", {0, 0, 1, 1});  // 1 / d²: 1.5 units from the quad's centre
    Set(point, "Point1Diff", {1, 1, 1, 1});
    Set(point, "Point1Spec", {0, 0, 0, 1});
    Draw(point);
    EXPECT_NEAR_PIXEL(Centre(), 89, 44, 18, 4);
    EXPECT_LT(Mean(0, 28, 4, 36).r, Centre().r - 20);

    // One directional and two point lights use slots 1, 2 and 3: the points are Point2 and Point3.
    ID3DXEffect* mixed = Effect(DirAndTwoPoints);
    ASSERT_NE(mixed, nullptr);
    Set(mixed, "Dir1Diff", {0, 0, 0, 1});
    Set(mixed, "Dir1Spec", {0, 0, 0, 1});
    Set(mixed, "Point1Diff", {0, 0, 0, 1});
    for (const char* slot : {"Point2", "Point3"})
    {
        Set(mixed, (std::string(slot) + "Pos").c_str(), {0, 0, -1, 1});
        Set(mixed, (std::string(slot) + "Att").c_str(), {1, 0, 0, 1});
        Set(mixed, (std::string(slot) + "Spec").c_str(), {0, 0, 0, 1});
    }
    Set(mixed, "Point2Diff", {1, 0, 0, 1});
    Set(mixed, "Point3Diff", {0, 0, 1, 1});
    Draw(mixed);
    EXPECT_NEAR_PIXEL(Centre(), 200, 0, 40, 4);
}

TEST_F(ParallaxEffectTest, RaisedTexelsShiftAwayFromTheEyeByAtMostTheOffsetBias)
{
    ID3DXEffect* effect = Effect(NoLight);
    ASSERT_NE(effect, nullptr);
    Prepare(effect, D3DCOLOR_XRGB(0, 0, 0));
    Set(effect, "Ambient", {1, 1, 1, 1});
    Set(effect, "OffsetBias", 0.1f);
    Set(effect, "EyePosition", {-10, 0, -10, 1});  // above the quad's left side
    IDirect3DTexture9* split = Texture(D3DCOLOR_XRGB(0, 0, 0), D3DCOLOR_XRGB(255, 255, 255));

    SetMaps(effect, split, NormalTexel(0, 0, 1, 0.5f));
    Draw(effect);
    const int level = EdgeColumn();
    EXPECT_NEAR(level, 32, 1);
    SetMaps(effect, split, NormalTexel(0, 0, 1, 1.0f));
    Draw(effect);
    const int raised = EdgeColumn();
    SetMaps(effect, split, NormalTexel(0, 0, 1, 0.0f));
    Draw(effect);
    const int lowered = EdgeColumn();
    // About 0.1 x 0.7 of the texture's width (64 pixels) either way.
    EXPECT_GE(raised - level, 3);
    EXPECT_LE(raised - level, 7);
    EXPECT_GE(level - lowered, 3);
    EXPECT_LE(level - lowered, 7);
}

TEST_F(ParallaxEffectTest, RangeFogUsesTheDistanceToTheEye)
{
    ID3DXEffect* effect = Effect(NoLight);
    ASSERT_NE(effect, nullptr);
    Prepare(effect, D3DCOLOR_XRGB(255, 255, 255));
    Set(effect, "Ambient", {1, 1, 1, 1});
    D3DXMATRIX away;
    D3DXMatrixTranslation(&away, 0, 0, 4.5f);  // the quad's centre 5 units ahead
    SetMatrix(effect, "WorldView", away);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    device->SetRenderState(D3DRS_FOGCOLOR, 0xFF00FF00);
    device->SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(0.0f));
    device->SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(10.0f));

    ASSERT_EQ(effect->SetBool(effect->GetParameterByName(nullptr, "RangeFogEnable"), TRUE), D3D_OK);
    Draw(effect);
    EXPECT_NEAR(Centre().r, 123, 8);  // about half of the way to the fog colour
    // Without range fog the depth of the projected position (w = 1 here) decides.
    ASSERT_EQ(effect->SetBool(effect->GetParameterByName(nullptr, "RangeFogEnable"), FALSE), D3D_OK);
    Draw(effect);
    EXPECT_NEAR(Centre().r, 230, 4);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
}

}  // namespace
