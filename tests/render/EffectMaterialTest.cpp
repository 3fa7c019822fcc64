// The parallax material drawing on the offscreen device: its object's lights split into groups
// its techniques take, each group after the first added onto the first, and what reaches the
// picture: lights in object space, ambient and fog added once, missing maps, device resets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "EffectDeviceTest.h"
#include "device/CurrentDevice.h"
#include "device/DeviceStateCache.h"
#include "render/Camera.h"
#include "render/DrawContext.h"
#include "render/EffectManager.h"
#include "render/Light.h"
#include "render/MaterialSet.h"
#include "render/ParallaxMaterial.h"
#include "render/Texture.h"

namespace fs = std::filesystem;

namespace
{

// The parallax material's vertex: position, normal, three coordinate pairs, tangent, binormal.
struct Vertex
{
    float position[3];
    float normal[3];
    // Three texture coordinate pairs; MakeVertex sets only the first.
    float uv[3][2];
    float tangent[3];
    float binormal[3];
};
// 18 floats of 4 bytes (3 + 3 + 6 + 3 + 3); DrawPrimitiveUP takes sizeof(Vertex) as the stride, so
// the layout must stay packed like this.
static_assert(sizeof(Vertex) == 72);

// Every vertex samples the base map at its centre (0.5, 0.5), with tangent along +x and binormal
// along +y.
Vertex MakeVertex(float x, float y, float z, float nx, float ny, float nz)
{
    return Vertex{{x, y, z}, {nx, ny, nz}, {{0.5f, 0.5f}, {0, 0}, {0, 0}}, {1, 0, 0}, {0, 1, 0}};
}

// Two triangles spanning the four corners (given clockwise as seen from the camera) with one normal.
void AddFace(std::vector<Vertex>& out, const float (&corners)[4][3], float nx, float ny, float nz)
{
    // Triangles 0-1-2 and 0-2-3 share the first corner and keep the corners' winding.
    const int order[] = {0, 1, 2, 0, 2, 3};
    for (int i : order)
        out.push_back(MakeVertex(corners[i][0], corners[i][1], corners[i][2], nx, ny, nz));
}

// A square at z = 0 facing the camera (which looks along +z).
std::vector<Vertex> Square()
{
    std::vector<Vertex> out;
    // The normal -z points back at the camera, which stands at z = -5.
    AddFace(out, {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}, 0, 0, -1);
    return out;
}

// A ridge towards the camera: the left half faces left, the right half faces right.
std::vector<Vertex> Ridge()
{
    // s = sqrt(0.5) makes the normals (-s, 0, -s) and (s, 0, -s) unit length.
    const float s = std::sqrt(0.5f);
    std::vector<Vertex> out;
    // The left face runs from x = -1 at z = 0 to the ridge line x = 0 at z = -1, nearer the
    // camera.
    AddFace(out, {{-1, -1, 0}, {-1, 1, 0}, {0, 1, -1}, {0, -1, -1}}, -s, 0, -s);
    AddFace(out, {{0, -1, -1}, {0, 1, -1}, {1, 1, 0}, {1, -1, 0}}, s, 0, -s);
    return out;
}

// A 2 x 2 white picture as an uncompressed 32-bit TGA file.
std::vector<uint8_t> WhiteTga()
{
    // The 18-byte TGA header, all zero except the fields set below.
    std::vector<uint8_t> file(18, 0);
    file[2] = 2;   // uncompressed true colour
    file[12] = 2;  // width
    file[14] = 2;  // height
    // 32 bits per pixel.
    file[16] = 32;
    file[17] = 8;  // alpha bits
    // 2 x 2 pixels x 4 bytes = 16 bytes of 0xFF: white and fully opaque.
    file.insert(file.end(), 16, 0xFF);
    return file;
}

SharedPtr<Light> Directional(float x, float y, float z, float r = 1, float g = 1, float b = 1)
{
    SharedPtr<Light> light(new DirectionalLight);
    light->SetDirection(x, y, z);
    light->SetDiffuse(1, r, g, b);
    return light;
}

// A point light, white by default, with range 100 and the attenuation (1, 0, 0.5) that
// TwoGroupsAddUpToOnePassOfBothLights also hands to the effect directly.
SharedPtr<Light> PointAt(float x, float y, float z, float r = 1, float g = 1, float b = 1)
{
    SharedPtr<Light> light(new PointLight);
    light->SetPosition(x, y, z);
    light->SetDiffuse(1, r, g, b);
    light->SetAttenuation(1, 0, 0.5f);
    light->SetRange(100);
    return light;
}

// A spot light in front of the square pointing along +z at it; no technique of the material takes
// this type.
SharedPtr<Light> Spot()
{
    SharedPtr<Light> light(new SpotLight);
    light->SetPosition(0, 0, -3);
    light->SetDirection(0, 0, 1);
    light->SetRange(100);
    light->SetPhi(1);
    light->SetTheta(0.5f);
    light->SetDiffuse(1, 1, 1, 1);
    return light;
}

Matrix Identity()
{
    // D3DX fills the identity values; kind and valid are set by hand to match them.
    Matrix m;
    D3DXMatrixIdentity(&m);
    m.kind = Matrix::KindIdentity;
    m.valid = 1;
    return m;
}

Matrix RotationZ(float angle)
{
    // A general matrix, since a rotation is not the identity.
    Matrix m;
    D3DXMatrixRotationZ(&m, angle);
    m.kind = Matrix::KindGeneral;
    m.valid = 1;
    return m;
}

// The mean colour of a block of pixels.
struct Region
{
    // Half-open bounds: Mean reads x0 to x1 - 1 and y0 to y1 - 1.
    int x0, y0, x1, y1;
};
// The square and the ridge span about 8..56 across at this camera; the ridge line runs down the middle.
constexpr Region kLeft{12, 24, 26, 40}, kRight{38, 24, 52, 40}, kTop{24, 12, 40, 26}, kBottom{24, 38, 40, 52},
    kCentre{26, 26, 38, 38};

// A mid grey, so regions left undrawn read back as (90, 90, 90) and are told apart from black.
constexpr D3DCOLOR kClearColour = D3DCOLOR_XRGB(90, 90, 90);

class EffectMaterialTest : public EffectDeviceTest
{
protected:
    void SetUp() override
    {
        EffectDeviceTest::SetUp();
        // Stops here when the device is not ready, so nothing below runs without one.
        if (HasFatalFailure())
            return;
        folder.Write("Parallax_T.fx", TestEffectSource());
        manager.GetSearchPath().Add(FileRef(folder.Path().string().c_str()));
        // Loads the materials from the source copied into the temporary folder, which is on the
        // manager's search path.
        ASSERT_TRUE(manager.LoadMaterials());
        material = static_cast<ParallaxMaterial*>(manager.FindMaterial("Bump", 200));
        ASSERT_NE(material, nullptr);

        const std::vector<uint8_t> tga = WhiteTga();
        whiteBytes = tga;
        TextureSetup setup;
        setup.levels = 1;
        ASSERT_TRUE(white.LoadFromMemory(whiteBytes.data(), static_cast<int32_t>(whiteBytes.size()), SAVE_LENT, setup));

        camera.SetProjection(1.0f, 100.0f, 0.5f, 1.0f);
        // The camera stands at z = -5 looking along +z with y up, so the square at z = 0 is five
        // units away.
        camera.SetView(Vector3(0, 0, -5), Vector3(0, 0, 1), Vector3(0, 1, 0));
        context.SetCamera(camera);
        context.SetWorld(Identity());
        context.worldBox.centre = Vector3(0, 0, -0.5f);
        context.worldBox.size = Vector3(2, 2, 1);
        // Black ambient light, so only the lights show unless a test sets another.
        context.lights.SetAmbient(Color(1, 0, 0, 0));
        // Layer 0 draws with the material and the white base map; the set reaches the lights and
        // camera through this draw context.
        set.layers[0].effect = material;
        set.layers[0].maps[BaseMap].texture = &white;
        set.drawContext = &context;
    }

    // The device states a layer's render states would leave for an opaque layer.
    void OpaqueStates()
    {
        DeviceStateCache::SetRenderState(D3DRS_ZENABLE, TRUE);
        DeviceStateCache::SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        DeviceStateCache::SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        DeviceStateCache::SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        // No culling, so the faces draw whichever way they wind.
        DeviceStateCache::SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Fixed-function lighting off; the effect does the lighting.
        DeviceStateCache::SetRenderState(D3DRS_LIGHTING, FALSE);
    }

    // Draws the geometry with the material as the mesh draw does; the pass count it ran.
    int32_t DrawWithMaterial(const std::vector<Vertex>& vertices)
    {
        int32_t passes = 1;
        // SetObjectParameters writes the pass count, which equals the group count in every test
        // below; the preset 1 is overwritten.
        material->SetObjectParameters(&set, 0, passes);
        // The declaration for the material's vertex format, which Vertex lays out.
        CurrentDevice->SetVertexDeclaration(application.GetVertexDeclaration(material->GetVertexFormat()));
        for (int32_t p = 0; p < passes; ++p)
        {
            EXPECT_TRUE(material->BeginPass(p));
            // vertices.size() / 3 triangles: 6 vertices give 2 for the square, 12 give 4 for the
            // ridge.
            CurrentDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(vertices.size() / 3), vertices.data(),
                                           sizeof(Vertex));
        }
        // Called even when passes is 0, which the tests below expect EndPasses to accept.
        material->EndPasses();
        return passes;
    }

    // A whole frame: clear, opaque states, the material's passes, read-back.
    int32_t Frame(const std::vector<Vertex>& vertices)
    {
        // Clears colour to the grey and depth to 1 so the first pass passes its depth test.
        CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColour, 1.0f, 0);
        CurrentDevice->BeginScene();
        OpaqueStates();
        const int32_t passes = DrawWithMaterial(vertices);
        CurrentDevice->EndScene();
        ReadBack();
        return passes;
    }

    // Integer mean over the block; kLeft covers 14 x 16 = 224 pixels, and every region here is
    // non-empty, so count is never zero.
    Rgb Mean(const Region& region) const
    {
        Rgb sum;
        int count = 0;
        for (int y = region.y0; y < region.y1; ++y)
        {
            for (int x = region.x0; x < region.x1; ++x, ++count)
            {
                const Rgb pixel = At(x, y);
                sum.r += pixel.r;
                sum.g += pixel.g;
                sum.b += pixel.b;
            }
        }
        // Integer division truncates each channel.
        return {sum.r / count, sum.g / count, sum.b / count};
    }

    void SetLights(std::initializer_list<SharedPtr<Light>> lights)
    {
        // Replaces the context's lights with exactly the ones given.
        context.lights.Clear();
        for (const SharedPtr<Light>& light : lights)
            context.lights.Add(light);
    }

    // Reads the value the device holds, not the state cache's record, so checks see what actually
    // reaches the device.
    DWORD RenderState(D3DRENDERSTATETYPE state)
    {
        DWORD value = 0;
        CurrentDevice->GetRenderState(state, &value);
        return value;
    }

    EffectManager manager;
    ParallaxMaterial* material = nullptr;
    std::vector<uint8_t> whiteBytes;
    Texture white;
    Camera camera;
    DrawContext context;
    MaterialSet set;
};

// Fog start and end render states take a float's bit pattern in a DWORD; memcpy copies the bits
// without a pointer cast.
DWORD FloatBits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Sum of the channels, from 0 for black to 765 for white.
int Brightness(const Rgb& c)
{
    return c.r + c.g + c.b;
}

}  // namespace

TEST_F(EffectMaterialTest, SplitsTheLightsIntoGroupsItsTechniquesTake)
{
    struct Case
    {
        const char* what;
        std::vector<SharedPtr<Light>> lights;
        int32_t groups;
        int32_t passes;
    };
    // Every combination the material compiles has at most three lights, and none has two point
    // lights alone, so four lights, five lights or two point lights each need two groups, with one
    // pass per group.
    const std::vector<Case> cases = {
        {"a directional and a point light", {Directional(1, 0, 0), PointAt(0, 0, -2)}, 1, 1},
        {"a point and a directional light", {PointAt(0, 0, -2), Directional(1, 0, 0)}, 1, 1},
        {"three directional lights and a point light",
         {Directional(1, 0, 0), Directional(0, 1, 0), Directional(0, 0, 1), PointAt(0, 0, -2)},
         2,
         2},
        {"two point lights (no technique takes two alone)", {PointAt(-1, 0, -2), PointAt(1, 0, -2)}, 2, 2},
        {"five directional lights",
         {Directional(1, 0, 0), Directional(0, 1, 0), Directional(0, 0, 1), Directional(-1, 0, 0),
          Directional(0, -1, 0)},
         2,
         2},
        {"no light", {}, 0, 0},
        {"a spot light, which no technique takes", {Spot()}, 0, 0},
    };
    for (const Case& c : cases)
    {
        context.lights.Clear();
        for (const SharedPtr<Light>& light : c.lights)
            context.lights.Add(light);
        // Preset to -1 so each case proves SetObjectParameters writes the count, 0 included.
        int32_t passes = -1;
        EXPECT_TRUE(material->SetObjectParameters(&set, 0, passes)) << c.what;
        EXPECT_EQ(material->GetGroupCount(), c.groups) << c.what;
        EXPECT_EQ(passes, c.passes) << c.what;
        // Closes the groups before the next case sets new ones.
        material->EndPasses();
    }

    // Three directional lights and a point light: the first group takes the three directional
    // lights, the second the point light.
    SetLights({Directional(1, 0, 0), PointAt(0, 0, -2), Directional(0, 1, 0), Directional(0, 0, 1)});
    int32_t passes = 0;
    ASSERT_TRUE(material->SetObjectParameters(&set, 0, passes));
    ASSERT_EQ(material->GetGroupCount(), 2);
    EXPECT_EQ(material->GetGroup(0).technique->lightCounts.Get("DIR"), 3);
    EXPECT_EQ(material->GetGroup(0).lights.size(), 3u);
    EXPECT_EQ(material->GetGroup(1).technique->lightCounts.Get("POINT"), 1);
    ASSERT_EQ(material->GetGroup(1).lights.size(), 1u);
    EXPECT_STREQ(material->GetGroup(1).lights[0]->typeName.Text(), "POINT");
    material->EndPasses();
}

TEST_F(EffectMaterialTest, LaterGroupsAddOnTopAndTheStatesComeBack)
{
    SetLights({PointAt(-1, 0, -2), PointAt(1, 0, -2)});
    // No Clear first: this test reads render states, not pixels.
    CurrentDevice->BeginScene();
    OpaqueStates();
    // A non-zero fog colour, to see pass 1 zero it and EndPasses put it back.
    DeviceStateCache::SetRenderState(D3DRS_FOGCOLOR, D3DCOLOR_XRGB(1, 2, 3));
    int32_t passes = 0;
    ASSERT_TRUE(material->SetObjectParameters(&set, 0, passes));
    ASSERT_EQ(passes, 2);
    ASSERT_TRUE(material->BeginPass(0));
    // The first group's pass keeps the opaque states: depth LESSEQUAL and no blending.
    EXPECT_EQ(RenderState(D3DRS_ZFUNC), static_cast<DWORD>(D3DCMP_LESSEQUAL));
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    ASSERT_TRUE(material->BeginPass(1));
    // The second group draws over the first: no depth writes, depth EQUAL so only the first pass's
    // pixels are touched, source-alpha-weighted adding, and a zero fog colour so fog is not added
    // a second time.
    EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(RenderState(D3DRS_ZFUNC), static_cast<DWORD>(D3DCMP_EQUAL));
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(RenderState(D3DRS_FOGCOLOR), 0u);
    // Only two groups, so pass 2 is refused.
    EXPECT_FALSE(material->BeginPass(2));
    EXPECT_TRUE(material->EndPasses());
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_FOGCOLOR), static_cast<DWORD>(D3DCOLOR_XRGB(1, 2, 3)));
    // Left for the next material to set.
    EXPECT_EQ(RenderState(D3DRS_ZFUNC), static_cast<DWORD>(D3DCMP_EQUAL));

    // Without groups nothing is ended and nothing changes.
    SetLights({});
    ASSERT_TRUE(material->SetObjectParameters(&set, 0, passes));
    EXPECT_EQ(passes, 0);
    EXPECT_FALSE(material->BeginPass(0));
    // Forced on, to see EndPasses without groups leave it alone.
    DeviceStateCache::ForceRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    EXPECT_TRUE(material->EndPasses());
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
    CurrentDevice->EndScene();
}

TEST_F(EffectMaterialTest, TwoGroupsAddUpToOnePassOfBothLights)
{
    const SharedPtr<Light> red = PointAt(-1, 0, -1, 1, 0, 0);
    const SharedPtr<Light> green = PointAt(1, 0, -1, 0, 1, 0);
    SetLights({red, green});
    // Ambient at 0.1 per channel, so the comparison also covers ambient being counted once.
    context.lights.SetAmbient(Color(1, 0.1f, 0.1f, 0.1f));
    // Two point lights take two groups, so this draws in two added passes.
    ASSERT_EQ(Frame(Square()), 2);
    // Copied, since the second frame reads back into the offscreen picture.
    const std::vector<uint8_t> grouped = offscreen.Picture();

    // The combination with both point lights, which the material never compiles.
    EffectDescriptor descriptor;
    descriptor.source = FileRef((folder / "Parallax_T.fx").c_str());
    // POINT1 and POINT2 defined empty with NUMPOINT 2: one effect for both point lights.
    for (const auto& [name, definition] : {std::pair{"POINT1", ""}, {"POINT2", ""}, {"NUMPOINT", "2"}})
        descriptor.macros.GetOrGrow(descriptor.macros.Count()) = MacroDefinition{name, definition};
    Effect both;
    ASSERT_TRUE(both.Load(descriptor));
    ID3DXEffect* effect = both.GetD3DEffect();
    // The world is the identity here, so the lights' world positions serve as object-space ones.
    const Matrix worldViewProj = context.GetWorldViewProjection();
    const D3DXVECTOR4 ambient(0.1f, 0.1f, 0.1f, 1), redDiffuse(1, 0, 0, 1), greenDiffuse(0, 1, 0, 1),
        redPosition(-1, 0, -1, 1), greenPosition(1, 0, -1, 1), attenuation(1, 0, 0.5f, 1);
    effect->SetMatrix(effect->GetParameterByName(nullptr, "WorldViewProj"), &worldViewProj);
    effect->SetVector(effect->GetParameterByName(nullptr, "Ambient"), &ambient);
    effect->SetVector(effect->GetParameterByName(nullptr, "Point1Diff"), &redDiffuse);
    effect->SetVector(effect->GetParameterByName(nullptr, "Point1Pos"), &redPosition);
    effect->SetVector(effect->GetParameterByName(nullptr, "Point1Att"), &attenuation);
    effect->SetVector(effect->GetParameterByName(nullptr, "Point2Diff"), &greenDiffuse);
    effect->SetVector(effect->GetParameterByName(nullptr, "Point2Pos"), &greenPosition);
    effect->SetVector(effect->GetParameterByName(nullptr, "Point2Att"), &attenuation);
    effect->SetTexture(effect->GetParameterByName(nullptr, "DiffuseMap"), white.GetD3DTexture());
    CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColour, 1.0f, 0);
    CurrentDevice->BeginScene();
    OpaqueStates();
    const std::vector<Vertex> square = Square();
    UINT passes = 0;
    // Begin without saving device state, so the opaque states set above are the ones drawn with.
    ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
    effect->Pass(0);
    CurrentDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, square.data(), sizeof(Vertex));
    effect->End();
    CurrentDevice->EndScene();
    ReadBack();

    const std::vector<uint8_t>& single = offscreen.Picture();
    ASSERT_EQ(grouped.size(), single.size());
    int differing = 0;
    for (size_t i = 0; i < single.size(); ++i)
        differing += std::abs(int(single[i]) - int(grouped[i])) > 2;
    EXPECT_EQ(differing, 0);
    // And they did light it: red on the left, green on the right.
    const Rgb left = Mean(kLeft), right = Mean(kRight);
    // A margin of 40 shows each light coloured its own side of the square.
    EXPECT_GT(left.r, left.g + 40);
    EXPECT_GT(right.g, right.r + 40);
}

TEST_F(EffectMaterialTest, LightsReachTheSidesFacingThemAlsoWhenTurnedWithTheObject)
{
    struct Case
    {
        const char* what;
        bool point;
        bool turned;
    };
    const Case cases[] = {
        {"a directional light from the left", false, false},
        {"a point light on the left", true, false},
        {"both turned a quarter with the object", false, true},
        {"the point light turned a quarter with the object", true, true},
    };
    for (const Case& c : cases)
    {
        // Turning by a quarter about the view axis takes the left side to the bottom.
        const float angle = c.turned ? 1.5707964f : 0.0f;
        const Matrix world = c.turned ? RotationZ(angle) : Identity();
        context.SetWorld(world);
        D3DXVECTOR3 direction(1, 0, 0), position(-4, 0, -1);
        // The light is turned with the world, so relative to the object it stays put: direction by
        // TransformNormal (no translation), position by TransformCoord.
        D3DXVec3TransformNormal(&direction, &direction, &world);
        D3DXVec3TransformCoord(&position, &position, &world);
        // The point light's colour is 4 per channel; the directional light keeps the default
        // white.
        SetLights({c.point ? PointAt(position.x, position.y, position.z, 4, 4, 4)
                           : Directional(direction.x, direction.y, direction.z)});
        ASSERT_EQ(Frame(Ridge()), 1) << c.what;
        const Rgb lit = Mean(c.turned ? kBottom : kLeft);
        const Rgb unlit = Mean(c.turned ? kTop : kRight);
        // Lit must beat unlit by 200 of 765, and unlit stays near black since the ambient light is
        // black.
        EXPECT_GT(Brightness(lit), Brightness(unlit) + 200) << c.what;
        EXPECT_LT(Brightness(unlit), 30) << c.what;
    }
}

TEST_F(EffectMaterialTest, AmbientLightAndFogAreAddedOnce)
{
    // Lights of no colour in two groups: only the ambient light shows, once.
    SetLights({PointAt(-1, 0, -1, 0, 0, 0), PointAt(1, 0, -1, 0, 0, 0)});
    // The last three components are red, green and blue: 0.25 x 255 gives about 64 per channel.
    context.lights.SetAmbient(Color(1, 0.25f, 0.25f, 0.25f));
    ASSERT_EQ(Frame(Square()), 2);
    // Added by both groups the ambient would read about 128; 64 shows it is added once.
    EXPECT_TRUE(Near(Mean(kCentre), {64, 64, 64}, 3));

    // Fully fogged, the object shows the fog colour, not twice it.
    SetLights({PointAt(-1, 0, -1), PointAt(1, 0, -1)});
    DeviceStateCache::SetRenderState(D3DRS_FOGENABLE, TRUE);
    DeviceStateCache::SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    // Linear table fog from 0 to 1, each passed as a float's bits.
    DeviceStateCache::SetRenderState(D3DRS_FOGSTART, FloatBits(0.0f));
    DeviceStateCache::SetRenderState(D3DRS_FOGEND, FloatBits(1.0f));
    DeviceStateCache::SetRenderState(D3DRS_FOGCOLOR, D3DCOLOR_XRGB(40, 80, 120));
    ASSERT_EQ(Frame(Square()), 2);
    // The fog colour itself, not (80, 160, 240) that adding it in both passes would give.
    EXPECT_TRUE(Near(Mean(kCentre), {40, 80, 120}, 3));
    // EndPasses has put the fog colour back after the second pass zeroed it.
    EXPECT_EQ(RenderState(D3DRS_FOGCOLOR), static_cast<DWORD>(D3DCOLOR_XRGB(40, 80, 120)));
}

TEST_F(EffectMaterialTest, ALayerWithoutMapsStillDraws)
{
    set.layers[0].maps[BaseMap].texture = nullptr;
    SetLights({Directional(0, 0, 1)});
    ASSERT_EQ(Frame(Square()), 1);
    // Drawn, in black: the base map multiplies the light.
    EXPECT_TRUE(Near(Mean(kCentre), {0, 0, 0}, 3));
    // A corner outside the square keeps the clear grey.
    EXPECT_TRUE(Near(At(1, 1), {90, 90, 90}, 1));
}

TEST_F(EffectMaterialTest, DrawsTheSameAfterAReset)
{
    // One directional and one point light fit one technique, so a single group and pass.
    SetLights({Directional(1, 0, 0), PointAt(0, 0, -3, 0.2f, 0.4f, 0.6f)});
    ASSERT_EQ(Frame(Ridge()), 1);
    const std::vector<uint8_t> before = offscreen.Picture();
    ASSERT_TRUE(LoseAndReset());
    ASSERT_EQ(Frame(Ridge()), 1);
    const std::vector<uint8_t>& after = offscreen.Picture();
    ASSERT_EQ(before.size(), after.size());
    int differing = 0;
    for (size_t i = 0; i < after.size(); ++i)
        differing += std::abs(int(after[i]) - int(before[i])) > 1;
    // At most one unit of difference per byte is allowed between the frames before and after the
    // reset.
    EXPECT_EQ(differing, 0);
    // The directional light along +x lights the ridge's left face.
    EXPECT_GT(Brightness(Mean(kLeft)), 150);
}

TEST_F(EffectMaterialTest, AFailedRestoreDrawsNothingUntilTheEffectsAreBack)
{
    SetLights({Directional(0, 0, 1)});
    // The source and its cache folder are both moved away, so the restore finds neither.
    fs::rename(folder / "Parallax_T.fx", folder / "away.fx");
    fs::rename(folder / "Parallax_T", folder / "away");
    EXPECT_FALSE(LoseAndReset());
    // Preset to 1 to prove the failed call writes 0 and sets up no groups.
    int32_t failedPasses = 1;
    EXPECT_FALSE(material->SetObjectParameters(&set, 0, failedPasses));
    EXPECT_EQ(failedPasses, 0);
    EXPECT_EQ(material->GetGroupCount(), 0);
    EXPECT_TRUE(material->EndPasses());
    EXPECT_EQ(Frame(Square()), 0);
    // Nothing was drawn, so the centre keeps the clear grey.
    EXPECT_TRUE(Near(Mean(kCentre), {90, 90, 90}, 1));
    // Still failing: the unloaded effects are invalidated again without harm.
    EXPECT_FALSE(LoseAndReset());

    fs::rename(folder / "away.fx", folder / "Parallax_T.fx");
    fs::rename(folder / "away", folder / "Parallax_T");
    ASSERT_TRUE(LoseAndReset());
    EXPECT_EQ(Frame(Square()), 1);
    // The directional light along +z meets the white square head on, so the centre is bright,
    // above 600 of 765.
    EXPECT_GT(Brightness(Mean(kCentre)), 600);

    // The effect of a group gone while the one without lights stays: its pass is refused.
    int32_t passes = 0;
    ASSERT_TRUE(material->SetObjectParameters(&set, 0, passes));
    ASSERT_EQ(material->GetGroupCount(), 1);
    material->GetGroup(0).technique->effect->Invalidate();
    // The group's effect is unloaded, so its pass is refused; EndPasses still succeeds.
    EXPECT_FALSE(material->BeginPass(0));
    EXPECT_TRUE(material->EndPasses());
}
