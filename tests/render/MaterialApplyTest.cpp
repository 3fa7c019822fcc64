// A material layer put onto the offscreen device through the state cache,
// read back from the device's own state.

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "FakeEffectMaterial.h"
#include "MaterialDeviceTest.h"
#include "device/DeviceStateCache.h"
#include "render/MaterialSet.h"

namespace
{

using Cache = DeviceStateCache;

// One expected texture-stage state.
struct StageState
{
    int stage;
    D3DTEXTURESTAGESTATETYPE type;
    // The value the device should report once the apply is done.
    DWORD value;
};

class MaterialApplyTest : public MaterialDeviceTest
{
protected:
    // Reads each listed state back from the device, so unlisted states go unchecked; a mismatch
    // names the case, the stage and the state.
    void ExpectStages(const std::vector<StageState>& expected, const std::string& what)
    {
        for (const StageState& e : expected)
            EXPECT_EQ(StageValue(e.stage, e.type), e.value)
                << what << ": stage " << e.stage << ", state " << e.type;
    }

    // Layer 0 of the fixture's set, which most tests shape and apply.
    Material& Layer() { return set.layers[0]; }
};

TEST_F(MaterialApplyTest, LayersBecomeCompleteStageSetups)
{
    // The cases rely on these two textures differing only in whether they carry alpha, which the
    // asserts confirm first.
    Texture* opaque = OpaqueTexture();
    Texture* alpha = AlphaTexture();
    ASSERT_FALSE(opaque->HasAlpha());
    ASSERT_TRUE(alpha->HasAlpha());

    struct Case
    {
        const char* name;
        // Shapes a fresh set before its stages are applied.
        std::function<void(MaterialSet&)> shape;
        std::vector<StageState> expected;
    };
    // Marks a stage's colour and alpha operations unset, so the apply must derive them, and binds
    // the texture, or none, that the derivation looks at.
    const auto unsetStage = [](Material& layer, int stage, Texture* texture)
    {
        layer.stages[stage].colorOp = kTextureOpUnset;
        layer.stages[stage].alphaOp = kTextureOpUnset;
        layer.stages[stage].binding.texture = texture;
    };
    // Each case lists only the states that make its point. With an opaque texture, stage 0 selects
    // the texture colour and disables alpha, and stage 1's disabled colour operation ends the
    // chain. An alpha texture also selects the texture alpha, and with no texture the colour comes
    // from the diffuse.
    const Case cases[] = {
        {"opaque texture",
         [&](MaterialSet& s) { s.layers[0].stages[0].binding.texture = opaque; },
         {{0, D3DTSS_COLOROP, D3DTOP_SELECTARG1},
          {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
          {0, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
          {1, D3DTSS_COLOROP, D3DTOP_DISABLE}}},
        {"alpha texture",
         [&](MaterialSet& s) { s.layers[0].stages[0].binding.texture = alpha; },
         {{0, D3DTSS_COLOROP, D3DTOP_SELECTARG1},
          {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
          {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE}}},
        {"no texture",
         [&](MaterialSet&) {},
         {{0, D3DTSS_COLOROP, D3DTOP_SELECTARG1},
          {0, D3DTSS_COLORARG1, D3DTA_DIFFUSE},
          {0, D3DTSS_ALPHAOP, D3DTOP_DISABLE}}},
        {"lit",
         [&](MaterialSet& s)
         {
             s.layers[0].stages[0].binding.texture = opaque;
             // A lit layer multiplies the texture by the diffuse colour, as modulateDiffuse does
             // in the next case.
             s.layers[0].lit = true;
         },
         {{0, D3DTSS_COLOROP, D3DTOP_MODULATE},
          {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
          {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE}}},
        {"modulate diffuse",
         [&](MaterialSet& s)
         {
             s.layers[0].stages[0].binding.texture = opaque;
             s.layers[0].modulateDiffuse = true;
         },
         {{0, D3DTSS_COLOROP, D3DTOP_MODULATE}, {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE}}},
        {"half opaque",
         [&](MaterialSet& s)
         {
             s.layers[0].stages[0].binding.texture = opaque;
             // A layer alpha below 1 is read from the texture factor, because the opaque texture
             // has no alpha of its own.
             s.layers[0].alpha = 0.5f;
         },
         {{0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}, {0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR}}},
        {"vertex alpha",
         [&](MaterialSet& s) { s.layers[0].vertexAlpha = true; },
         {{0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}, {0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE}}},
        {"texture and vertex alpha",
         [&](MaterialSet& s)
         {
             s.layers[0].stages[0].binding.texture = alpha;
             // Two alpha sources are multiplied, texture first and then diffuse.
             s.layers[0].vertexAlpha = true;
         },
         {{0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
          {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
          {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}}},
        {"vertex alpha and layer alpha",
         [&](MaterialSet& s)
         {
             s.layers[0].vertexAlpha = true;
             // Diffuse alpha is multiplied by the factor that carries the layer alpha.
             s.layers[0].alpha = 0.25f;
         },
         {{0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
          {0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE},
          {0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR}}},
        {"all three sources, and a later stage",
         [&](MaterialSet& s)
         {
             // Stage 0 takes texture and factor as its two alpha arguments. Unset stage 1 derives
             // MODULATE2X for colour and multiplies the running alpha by its own texture's alpha.
             s.layers[0].stages[0].binding.texture = alpha;
             s.layers[0].alpha = 0.5f;
             s.layers[0].vertexAlpha = true;
             unsetStage(s.layers[0], 1, alpha);
         },
         {{0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
          {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
          {0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR},
          {1, D3DTSS_COLOROP, D3DTOP_MODULATE2X},
          {1, D3DTSS_COLORARG1, D3DTA_CURRENT},
          {1, D3DTSS_COLORARG2, D3DTA_TEXTURE},
          // The factor is used up on stage 0: texture and vertex alpha remain.
          {1, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
          {1, D3DTSS_ALPHAARG1, D3DTA_CURRENT},
          {1, D3DTSS_ALPHAARG2, D3DTA_TEXTURE},
          {2, D3DTSS_COLOROP, D3DTOP_DISABLE}}},
        {"later stage without a texture",
         [&](MaterialSet& s)
         {
             s.layers[0].stages[0].binding.texture = opaque;
             s.layers[0].alpha = 0.5f;
             // With no texture on stage 1, MODULATE2X takes the diffuse as its second argument and
             // the alpha operation is disabled.
             unsetStage(s.layers[0], 1, nullptr);
         },
         {{0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR},
          {1, D3DTSS_COLOROP, D3DTOP_MODULATE2X},
          {1, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
          {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE}}},
        {"factor used by a set operation",
         [&](MaterialSet& s)
         {
             s.layers[0].stages[0].binding.texture = opaque;
             // SetAlphaSource(1) makes stage 0 read the factor itself; unset stage 1 still
             // multiplies in the alpha of its texture.
             s.layers[0].stages[0].SetAlphaSource(1);
             s.layers[0].alpha = 0.5f;
             unsetStage(s.layers[0], 1, alpha);
         },
         {{0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
          {0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR},
          {1, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
          {1, D3DTSS_ALPHAARG2, D3DTA_TEXTURE}}},
        {"vertex alpha and factor on stage 0, then a texture with alpha",
         [&](MaterialSet& s)
         {
             s.layers[0].vertexAlpha = true;
             s.layers[0].alpha = 0.5f;
             unsetStage(s.layers[0], 1, alpha);
         },
         // Stage 0 took the factor: stage 1 multiplies in the texture, not the vertex alpha again.
         {{0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR},
          {1, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
          {1, D3DTSS_ALPHAARG1, D3DTA_CURRENT},
          {1, D3DTSS_ALPHAARG2, D3DTA_TEXTURE}}},
        {"set operations",
         [&](MaterialSet& s)
         {
             // Operations and arguments set on the stage are written as given, and the first
             // argument goes to ARG0 for the three-argument LERP.
             TextureStage& stage = s.layers[0].stages[0];
             stage.binding.texture = opaque;
             stage.colorOp = D3DTOP_LERP;
             stage.colorArgs = {D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE | D3DTA_COMPLEMENT};
             stage.alphaOp = D3DTOP_SELECTARG2;
             stage.alphaArgs = {D3DTA_TEXTURE, D3DTA_TEXTURE, D3DTA_CURRENT};
         },
         {{0, D3DTSS_COLOROP, D3DTOP_LERP},
          {0, D3DTSS_COLORARG0, D3DTA_TFACTOR},
          {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
          {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE | D3DTA_COMPLEMENT},
          {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2},
          {0, D3DTSS_ALPHAARG2, D3DTA_CURRENT},
          {1, D3DTSS_COLOROP, D3DTOP_DISABLE}}},
    };
    // Each case starts from a fresh set with default values, tied to the fixture's draw context,
    // without which ApplyTextureStages fails.
    for (const Case& c : cases)
    {
        MaterialSet fresh;
        fresh.drawContext = &context;
        c.shape(fresh);
        ASSERT_TRUE(fresh.ApplyTextureStages(0)) << c.name;
        ExpectStages(c.expected, c.name);
    }
}

TEST_F(MaterialApplyTest, TheWalkEndsAtTheFirstDisabledColourOperation)
{
    // Stage 2 is given ADD first through the cache, so the check below can tell whether the apply
    // reached it.
    Cache::SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_ADD);
    Layer().stages[0].colorOp = D3DTOP_SELECTARG1;
    Layer().stages[0].alphaOp = D3DTOP_DISABLE;
    // Stage 1's disabled colour operation ends the walk, so stage 2's MODULATE is never written.
    Layer().stages[1].colorOp = D3DTOP_DISABLE;
    Layer().stages[2].colorOp = D3DTOP_MODULATE;
    ASSERT_TRUE(set.ApplyTextureStages(0));
    EXPECT_EQ(StageValue(1, D3DTSS_COLOROP), DWORD{D3DTOP_DISABLE});
    EXPECT_EQ(StageValue(2, D3DTSS_COLOROP), DWORD{D3DTOP_ADD}) << "stages after the end are left alone";
}

TEST_F(MaterialApplyTest, TheLayerAlphaReachesTheFactorWheneverAnAlphaReadsIt)
{
    struct Case
    {
        const char* name;
        float alpha;
        int alphaSource;  // -1: left to the apply
        // 0x00336699 has alpha byte 0; only that byte is expected to change.
        DWORD factor;     // expected, from 0x00336699 before
    };
    // The alpha becomes a byte by scaling to 255 and dropping the fraction: 0.5 gives 127.5, so
    // 0x7F, and 0.25 gives 63.75, so 0x3F. Alphas of 3 and -1 clamp to 0xFF and 0x00. Source 2
    // reads no factor, and a derived source on an opaque layer reads none, so both leave the
    // factor unchanged.
    const Case cases[] = {
        {"derived from the layer alpha", 0.5f, -1, 0x7F336699},
        {"set to read the factor", 0.25f, 1, 0x3F336699},
        {"texture times factor", 1.0f, 3, 0xFF336699},
        {"no alpha reads the factor", 0.5f, 2, 0x00336699},
        {"an opaque layer derives no factor", 1.0f, -1, 0x00336699},
        {"alpha out of range", 3.0f, 1, 0xFF336699},
        {"negative alpha", -1.0f, 1, 0x00336699},
    };
    for (const Case& c : cases)
    {
        // Reset before each case, so an unchanged value shows that the case wrote nothing.
        Cache::SetRenderState(D3DRS_TEXTUREFACTOR, 0x00336699);
        MaterialSet fresh;
        fresh.drawContext = &context;
        fresh.layers[0].alpha = c.alpha;
        fresh.layers[0].stages[0].binding.texture = OpaqueTexture();
        if (c.alphaSource >= 0)
            fresh.layers[0].stages[0].SetAlphaSource(c.alphaSource);
        ASSERT_TRUE(fresh.ApplyTextureStages(0));
        EXPECT_EQ(RenderValue(D3DRS_TEXTUREFACTOR), c.factor) << c.name;
    }
}

TEST_F(MaterialApplyTest, TexturesGoOntoTheirStagesWithTheirSamplerStates)
{
    Texture* opaque = OpaqueTexture();
    // Sampler states come from the binding on the stage.
    TextureBinding& binding = Layer().stages[0].binding;
    binding.texture = opaque;
    binding.addressU = D3DTADDRESS_CLAMP;
    binding.addressV = D3DTADDRESS_MIRROR;
    binding.minFilter = D3DTEXF_POINT;
    binding.magFilter = D3DTEXF_ANISOTROPIC;
    binding.mipFilter = D3DTEXF_NONE;
    Layer().stages[3].texCoordIndex = 5;  // a stage without a texture is not touched
    ASSERT_TRUE(set.ApplyTextures(0));

    // GetTexture adds a reference to the texture it returns, so that reference is released below.
    IDirect3DBaseTexture9* bound = nullptr;
    ASSERT_EQ(device()->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, opaque->GetBaseTexture());
    if (bound != nullptr)
        bound->Release();
    EXPECT_EQ(SamplerValue(0, D3DSAMP_ADDRESSU), DWORD{D3DTADDRESS_CLAMP});
    EXPECT_EQ(SamplerValue(0, D3DSAMP_ADDRESSV), DWORD{D3DTADDRESS_MIRROR});
    EXPECT_EQ(SamplerValue(0, D3DSAMP_MINFILTER), DWORD{D3DTEXF_POINT});
    EXPECT_EQ(SamplerValue(0, D3DSAMP_MAGFILTER), DWORD{D3DTEXF_ANISOTROPIC});
    EXPECT_EQ(SamplerValue(0, D3DSAMP_MIPFILTER), DWORD{D3DTEXF_NONE});
    // Stage 0 is given texture coordinate index 0.
    EXPECT_EQ(StageValue(0, D3DTSS_TEXCOORDINDEX), 0u);
    EXPECT_EQ(StageValue(3, D3DTSS_TEXCOORDINDEX), 3u) << "the device's default";
}

TEST_F(MaterialApplyTest, TextureTransformsPlaceSubTexturesAndStageTransforms)
{
    Texture* plain = OpaqueTexture();
    Texture* sub = AtlasPart("right");
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(sub->IsParentSpace());

    // A plain texture without a stage transform: no texture transform.
    device()->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
    Layer().stages[0].binding.texture = plain;
    ASSERT_TRUE(set.ApplyTextureStages(0));
    EXPECT_EQ(StageValue(0, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD{D3DTTFF_DISABLE});

    // A parent-space sub-texture: its place in the atlas.
    Layer().stages[0].binding.texture = sub;
    ASSERT_TRUE(set.ApplyTextureStages(0));
    // The atlas placement needs a two-coordinate transform.
    EXPECT_EQ(StageValue(0, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD{D3DTTFF_COUNT2});
    ExpectTransform(D3DTS_TEXTURE0, sub->GetTextureTransform(), "sub-texture");

    // A stage transform applies before the sub-texture's.
    Matrix scale = Matrix::Identity;
    scale._11 = 2.0f;
    scale.kind = Matrix::KindScale;
    Layer().stages[0].transform = scale;
    ASSERT_TRUE(set.ApplyTextureStages(0));
    ExpectTransform(D3DTS_TEXTURE0, Matrix::Multiply(scale, sub->GetTextureTransform()), "stage then sub-texture");

    // Camera-space positions are taken back to view space first.
    Matrix view = Matrix::Identity;
    view._41 = 3.0f;
    view._42 = -2.0f;
    view.kind = Matrix::KindTranslation;
    context.view = view;
    Layer().stages[0].binding.texture = plain;
    // The texture is plain, so no atlas transform joins in, but the stage's scale from before
    // still applies.
    Layer().stages[0].texCoordIndex = D3DTSS_TCI_CAMERASPACEPOSITION;
    ASSERT_TRUE(set.ApplyTextureStages(0));
    EXPECT_EQ(StageValue(0, D3DTSS_TEXCOORDINDEX), DWORD{D3DTSS_TCI_CAMERASPACEPOSITION});
    EXPECT_EQ(StageValue(0, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD{D3DTTFF_COUNT2});
    // The inverse view translation is (-3, 2); scaling x by 2 then gives _41 = -3 × 2 = -6 and
    // leaves _42 = 2.
    Matrix expected = Matrix::Identity;
    expected._11 = 2.0f;
    expected._41 = -6.0f;  // the inverse view's translation, then the stage's scale
    expected._42 = 2.0f;
    ExpectTransform(D3DTS_TEXTURE0, expected, "camera space");
}

TEST_F(MaterialApplyTest, WithoutADrawContextNothingButRenderStatesApply)
{
    // Lighting starts off, so a TRUE afterwards would show that the lit layer got through.
    Cache::SetRenderState(D3DRS_LIGHTING, FALSE);
    set.drawContext = nullptr;
    Layer().stages[0].binding.texture = OpaqueTexture();
    Layer().lit = true;
    // Both return false without a context, leave lighting off and bind no texture.
    EXPECT_FALSE(set.ApplyTransformsAndLighting(0));
    EXPECT_FALSE(set.ApplyTextureStages(0));
    EXPECT_EQ(RenderValue(D3DRS_LIGHTING), DWORD{FALSE});
    IDirect3DBaseTexture9* bound = nullptr;
    ASSERT_EQ(device()->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, nullptr);
    // Render states and the fog restore succeed without a draw context.
    EXPECT_TRUE(set.ApplyRenderStates(0));
    EXPECT_TRUE(set.RestoreFog());
}

TEST_F(MaterialApplyTest, TransformsAndLighting)
{
    Matrix world = Matrix::Identity;
    world._41 = 5.0f;
    world.kind = Matrix::KindTranslation;
    // A world translation of x = 5, set through the context.
    context.SetWorld(world);
    // An invalid projection must leave the device's projection alone, which the _11 = 7 preset
    // below shows.
    context.projection.valid = 0;
    D3DMATRIX untouched = Matrix::Identity;
    untouched._11 = 7.0f;
    Cache::SetTransform(D3DTS_PROJECTION, &untouched);

    Material& layer = Layer();
    layer.lit = true;
    layer.specularEnable = true;
    // Channels are (a, r, g, b), so 0.25 reaches Diffuse.g.
    layer.colors.SetDiffuse(Color(1.0f, 0.5f, 0.25f, 0.125f));
    layer.colors.SetPower(8.0f);
    ASSERT_TRUE(set.ApplyTransformsAndLighting(0));
    ExpectTransform(D3DTS_WORLD, world, "world");
    ExpectTransform(D3DTS_VIEW, context.view, "view");
    ExpectTransform(D3DTS_PROJECTION, untouched, "an invalid projection is not set");
    D3DMATERIAL9 material{};
    ASSERT_EQ(device()->GetMaterial(&material), D3D_OK);
    EXPECT_EQ(material.Diffuse.g, 0.25f);
    EXPECT_EQ(material.Power, 8.0f);
    // Lit layers take diffuse from the material; unlit ones take it from vertex colour 1, as
    // checked below.
    EXPECT_EQ(RenderValue(D3DRS_LIGHTING), DWORD{TRUE});
    EXPECT_EQ(RenderValue(D3DRS_DIFFUSEMATERIALSOURCE), DWORD{D3DMCS_MATERIAL});
    EXPECT_EQ(RenderValue(D3DRS_SPECULARENABLE), DWORD{TRUE});
    EXPECT_EQ(RenderValue(D3DRS_LOCALVIEWER), DWORD{FALSE});

    layer.lit = false;
    ASSERT_TRUE(set.ApplyTransformsAndLighting(0));
    EXPECT_EQ(RenderValue(D3DRS_LIGHTING), DWORD{FALSE});
    EXPECT_EQ(RenderValue(D3DRS_DIFFUSEMATERIALSOURCE), DWORD{D3DMCS_COLOR1});
}

TEST_F(MaterialApplyTest, DepthAndCullingStates)
{
    // The ALWAYS preset shows whether the layer's LESS gets written.
    Cache::SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    Material& layer = Layer();
    layer.cullMode = D3DCULL_NONE;
    layer.zEnable = 0;
    layer.zFunc = D3DCMP_LESS;
    layer.zWrite = 0;
    layer.depthBias = 1e-5f;
    layer.slopeScaleDepthBias = -0.5f;
    ASSERT_TRUE(set.ApplyRenderStates(0));
    EXPECT_EQ(RenderValue(D3DRS_CULLMODE), DWORD{D3DCULL_NONE});
    EXPECT_EQ(RenderValue(D3DRS_ZENABLE), 0u);
    EXPECT_EQ(RenderValue(D3DRS_ZFUNC), DWORD{D3DCMP_ALWAYS}) << "no depth test: its function is left";
    EXPECT_EQ(RenderValue(D3DRS_ZWRITEENABLE), 0u);
    // Depth bias states carry the float's bit pattern in a DWORD.
    EXPECT_EQ(RenderValue(D3DRS_DEPTHBIAS), std::bit_cast<DWORD>(1e-5f));
    EXPECT_EQ(RenderValue(D3DRS_SLOPESCALEDEPTHBIAS), std::bit_cast<DWORD>(-0.5f));

    // With the depth test on, its function is written.
    layer.zEnable = 1;
    ASSERT_TRUE(set.ApplyRenderStates(0));
    EXPECT_EQ(RenderValue(D3DRS_ZFUNC), DWORD{D3DCMP_LESS});
}

TEST_F(MaterialApplyTest, AlphaTestAndBlending)
{
    struct Case
    {
        const char* name;
        bool alphaTexture;
        bool testAllowed;
        DWORD blendMode;  // 0: none set
        DWORD alphaTest;
        DWORD blend;
        D3DBLEND source, destination;
    };
    // An alpha texture turns on blending with source alpha and, where the set allows it, the alpha
    // test. ADD blends source alpha onto the destination, and MODULATE multiplies by the
    // destination colour.
    const Case cases[] = {
        {"opaque", false, true, 0, FALSE, FALSE, D3DBLEND_ONE, D3DBLEND_ZERO},
        {"transparent", true, true, 0, TRUE, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {"transparent without alpha test", true, false, 0, FALSE, TRUE, D3DBLEND_SRCALPHA,
         D3DBLEND_INVSRCALPHA},
        {"opaque and additive", false, true, D3DTOP_ADD, FALSE, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
        {"transparent and multiplying", true, true, D3DTOP_MODULATE, TRUE, TRUE, D3DBLEND_DESTCOLOR,
         D3DBLEND_ZERO},
    };
    for (const Case& c : cases)
    {
        // The device's defaults show where nothing is set.
        Cache::SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        Cache::SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
        MaterialSet fresh;
        // The alpha-test permission belongs to the set, not to the layer.
        fresh.alphaTestAllowed = c.testAllowed;
        Material& layer = fresh.layers[0];
        layer.stages[0].binding.texture = c.alphaTexture ? AlphaTexture() : OpaqueTexture();
        // The reference and function are checked only where the case expects the test to be on.
        layer.alphaRef = 0x40;
        layer.alphaFunc = D3DCMP_GREATER;
        if (c.blendMode != 0)
            layer.SetBlendMode(c.blendMode);
        ASSERT_TRUE(fresh.ApplyRenderStates(0));
        EXPECT_EQ(RenderValue(D3DRS_ALPHATESTENABLE), c.alphaTest) << c.name;
        if (c.alphaTest)
        {
            EXPECT_EQ(RenderValue(D3DRS_ALPHAREF), 0x40u) << c.name;
            EXPECT_EQ(RenderValue(D3DRS_ALPHAFUNC), DWORD{D3DCMP_GREATER}) << c.name;
        }
        EXPECT_EQ(RenderValue(D3DRS_ALPHABLENDENABLE), c.blend) << c.name;
        EXPECT_EQ(RenderValue(D3DRS_SRCBLEND), DWORD{c.source}) << c.name;
        EXPECT_EQ(RenderValue(D3DRS_DESTBLEND), DWORD{c.destination}) << c.name;
    }
}

TEST_F(MaterialApplyTest, FogIsReplacedForTheLayerAndRestoredAfterIt)
{
    // The scene's fog colour and the layer's own colour, told apart by their values.
    constexpr D3DCOLOR kScene = 0xFF203040, kOwn = 0xFF00FF00;
    struct Case
    {
        const char* name;
        bool fogOn, ownColor, noFog;
        DWORD enableDuring;
        D3DCOLOR colorDuring;
        DWORD savedMode;
    };
    // An own colour turns fog on even where it was off, and noFog turns fog off unless an own
    // colour is also set. savedFogMode is expected to be 2 where fog was on and a flag changed it,
    // 1 where an own colour turned it on, and 0 where nothing changed.
    const Case cases[] = {
        {"fog on, own colour", true, true, false, TRUE, kOwn, 2},
        {"fog on, no fog", true, false, true, FALSE, kScene, 2},
        {"fog on, both flags", true, true, true, TRUE, kOwn, 2},
        {"fog off, own colour", false, true, false, TRUE, kOwn, 1},
        {"fog off, no fog", false, false, true, FALSE, kScene, 0},
        {"fog on, neither flag", true, false, false, TRUE, kScene, 0},
    };
    for (const Case& c : cases)
    {
        Cache::SetRenderState(D3DRS_FOGENABLE, c.fogOn);
        Cache::SetRenderState(D3DRS_FOGCOLOR, kScene);
        MaterialSet fresh;
        fresh.drawContext = &context;
        fresh.layers[0].ownFogColor = c.ownColor;
        fresh.layers[0].noFog = c.noFog;
        fresh.layers[0].fogColor = kOwn;
        ASSERT_TRUE(fresh.ApplyRenderStates(0));
        EXPECT_EQ(RenderValue(D3DRS_FOGENABLE), c.enableDuring) << c.name;
        EXPECT_EQ(RenderValue(D3DRS_FOGCOLOR), c.colorDuring) << c.name;
        EXPECT_EQ(fresh.savedFogMode, c.savedMode) << c.name;

        // In every case RestoreFog puts back the scene's enable and colour and clears the saved
        // mode.
        ASSERT_TRUE(fresh.RestoreFog());
        EXPECT_EQ(RenderValue(D3DRS_FOGENABLE), DWORD{c.fogOn}) << c.name;
        EXPECT_EQ(RenderValue(D3DRS_FOGCOLOR), kScene) << c.name << ": the scene's colour is back";
        EXPECT_EQ(fresh.savedFogMode, 0u) << c.name;
    }
}

TEST_F(MaterialApplyTest, EffectLayersTakeTheEffectsTransparency)
{
    // Each fake is told whether its effect is transparent.
    FakeEffectMaterial transparent(true), opaque(false);
    MaterialSet effects;
    effects.layers[0].effect = &transparent;
    effects.layers[0].stages[0].binding.texture = OpaqueTexture();
    EXPECT_TRUE(effects.IsLayerTransparent(0));
    // Index -1 gives the same answer as layer 0 here.
    EXPECT_TRUE(effects.IsLayerTransparent(-1));
    ASSERT_TRUE(effects.ApplyRenderStates(0));
    // A transparent effect turns blending on even though the layer's texture is opaque.
    EXPECT_EQ(RenderValue(D3DRS_ALPHABLENDENABLE), DWORD{TRUE});
    effects.layers[0].effect = &opaque;
    effects.layers[0].vertexAlpha = true;
    EXPECT_FALSE(effects.IsLayerTransparent(0)) << "the effect decides, not the layer's flags";
}

TEST_F(MaterialApplyTest, TransparencyFollowsTheStages)
{
    Texture* opaque = OpaqueTexture();
    Texture* alpha = AlphaTexture();
    MaterialSet s;
    EXPECT_FALSE(s.IsLayerTransparent(0)) << "a new set without a texture";
    s.layers[0].stages[0].binding.texture = alpha;
    EXPECT_TRUE(s.IsLayerTransparent(0)) << "a new set with an alpha texture";
    s.layers[0].stages[0].binding.texture = opaque;
    EXPECT_FALSE(s.IsLayerTransparent(0));
    s.layers[0].alpha = 0.5f;
    EXPECT_FALSE(s.IsLayerTransparent(0)) << "opacity alone does not make a layer transparent";
    s.layers[0].stages[0].SetAlphaSource(1);
    EXPECT_TRUE(s.IsLayerTransparent(0)) << "a set alpha operation does";
    // Source 0 brings the layer back to not transparent.
    s.layers[0].stages[0].SetAlphaSource(0);
    EXPECT_FALSE(s.IsLayerTransparent(0));
    s.layers[0].vertexAlpha = true;
    EXPECT_TRUE(s.IsLayerTransparent(0));

    // Unset alpha operations are walked to the first set one.
    MaterialSet walked;
    // Every alpha operation of layer 1 is unset, so the walk reaches stage 3 and its texture.
    for (TextureStage& stage : walked.layers[1].stages)
        stage.alphaOp = kTextureOpUnset;
    walked.layers[1].stages[3].binding.texture = alpha;
    EXPECT_TRUE(walked.IsLayerTransparent(1));
    walked.layers[1].stages[3].binding.texture = opaque;
    EXPECT_FALSE(walked.IsLayerTransparent(1)) << "eight unset stages without alpha";
}

TEST_F(MaterialApplyTest, TheTransparentQueueTakesTransparentAndBlendingSets)
{
    MaterialSet s;
    EXPECT_FALSE(s.NeedsTransparentQueue());
    s.layers[0].SetBlendMode(D3DTOP_MODULATE);
    EXPECT_FALSE(s.NeedsTransparentQueue()) << "multiplying the destination by a colour leaves no holes";
    s.layers[0].SetBlendMode(D3DTOP_ADD);
    EXPECT_TRUE(s.NeedsTransparentQueue());
    // With blending off, an alpha texture still sends the set to the transparent queue.
    s.layers[0].alphaBlend = false;
    s.layers[0].stages[0].binding.texture = AlphaTexture();
    EXPECT_TRUE(s.NeedsTransparentQueue());
}

TEST_F(MaterialApplyTest, EqualityComparesOwnersOfTheFirstFourMaps)
{
    Texture* left = AtlasPart("left");
    Texture* right = AtlasPart("right");
    ASSERT_NE(left, right);
    MaterialSet a, b;
    // Two parts of one atlas texture; Equals compares the owners, not the parts.
    a.layers[0].maps[BaseMap].texture = left;
    b.layers[0].maps[BaseMap].texture = right;
    EXPECT_TRUE(a.Equals(b)) << "two parts of one atlas are one owner";

    b.layers[0].maps[BaseMap].texture = OpaqueTexture();
    EXPECT_FALSE(a.Equals(b));
    b.layers[0].maps[BaseMap].texture = nullptr;
    EXPECT_FALSE(a.Equals(b));
    // b copies all of a, then differs only in fields that Equals skips.
    b = a;
    b.layers[0].maps[SpecularMap].texture = OpaqueTexture();
    b.layers[0].stages[2].colorOp = D3DTOP_ADD;
    b.layers[0].depthBias = 0.1f;
    b.layers[0].name = "other";
    EXPECT_TRUE(a.Equals(b)) << "specular map, stages, bias and name are not compared";

    struct Change
    {
        const char* name;
        std::function<void(Material&)> apply;
    };
    // Each change alone must make Equals false, covering sampler settings of the refraction and
    // bump maps, layer flags, colours, blend mode, alpha reference and depth write.
    const Change changes[] = {
        {"address", [](Material& m) { m.maps[RefractionMap].addressU = D3DTADDRESS_CLAMP; }},
        {"filter", [](Material& m) { m.maps[BumpMap].mipFilter = D3DTEXF_POINT; }},
        {"alpha", [](Material& m) { m.alpha = 0.5f; }},
        {"cull", [](Material& m) { m.cullMode = D3DCULL_NONE; }},
        {"lit", [](Material& m) { m.lit = true; }},
        {"blend", [](Material& m) { m.SetBlendMode(D3DTOP_ADD); }},
        {"colours", [](Material& m) { m.colors.SetPower(2.0f); }},
        {"alpha reference", [](Material& m) { m.alphaRef = 9; }},
        {"z write", [](Material& m) { m.zWrite = 0; }},
    };
    for (const Change& change : changes)
    {
        // A copy for each change, so each one is checked on its own.
        MaterialSet changed = a;
        change.apply(changed.layers[0]);
        EXPECT_FALSE(a.Equals(changed)) << change.name;
    }

    b = a;
    b.layerCount = 2;
    EXPECT_FALSE(a.Equals(b)) << "layer counts differ";
    // With both counts at 2, layer 1 is compared as well.
    a.layerCount = 2;
    a.layers[1].lit = true;
    EXPECT_FALSE(a.Equals(b)) << "the second layer counts now";
}

}  // namespace
