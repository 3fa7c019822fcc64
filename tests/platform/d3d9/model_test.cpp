// The CPU half of the Direct3D 9 stand-in: state defaults, formats, vertex
// layouts, state translation, the fixed-function key and the query model.

#include "platform/d3d9/device_state.h"
#include "platform/d3d9/fixed_function.h"
#include "platform/d3d9/formats.h"
#include "platform/d3d9/gl_pipeline.h"
#include "platform/d3d9/query_model.h"
#include "platform/d3d9/vertex_layout.h"

#include <gtest/gtest.h>

namespace
{

using namespace varnholm::d3d9;

TEST(DeviceStateTest, DefaultsFollowTheDepthBuffer)
{
    // The Z-enable default follows the first argument, while 640 and 480 size the viewport.
    EXPECT_EQ(DefaultDeviceState(true, 4, 4).render[D3DRS_ZENABLE], static_cast<DWORD>(D3DZB_TRUE));
    const DeviceState state = DefaultDeviceState(false, 640, 480);
    EXPECT_EQ(state.render[D3DRS_ZENABLE], static_cast<DWORD>(D3DZB_FALSE));
    // Float-valued states are kept as DWORDs and read back through StateFloat.
    EXPECT_EQ(StateFloat(state.render[D3DRS_POINTSCALE_A]), 1.0f);
    EXPECT_EQ(StateFloat(state.render[D3DRS_FOGDENSITY]), 1.0f);
    EXPECT_EQ(state.render[D3DRS_STENCILMASK], 0xFFFFFFFFu);
    // Stage 0's alpha op selects its first argument, while stage 5 is disabled. Sampler 15 exists
    // and wraps.
    EXPECT_EQ(state.stage[0][D3DTSS_ALPHAOP], static_cast<DWORD>(D3DTOP_SELECTARG1));
    EXPECT_EQ(state.stage[5][D3DTSS_ALPHAOP], static_cast<DWORD>(D3DTOP_DISABLE));
    EXPECT_EQ(state.sampler[15][D3DSAMP_ADDRESSV], static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_EQ(state.viewport.Width, 640u);
    // The view matrix starts as identity, and no lights exist until one is set or enabled.
    EXPECT_EQ(state.view._22, 1.0f);
    EXPECT_TRUE(state.lights.empty());
}

TEST(FormatTest, PitchesFollowDirect3DLayout)
{
    struct Case
    {
        D3DFORMAT format;
        UINT width, height;
        UINT pitch;
        std::size_t bytes;
    };
    // Compressed formats are found only while support is switched on. Switching it off at the end
    // makes DXT1 unknown again.
    SetCompressedTexturesSupported(true);
    // DXT formats use 4x4 blocks. DXT1 8x8 is 2 blocks of 8 bytes, a 16-byte pitch and 32 bytes in
    // all. A 1x1 DXT1 still takes one 8-byte block. DXT3 6x6 rounds up to 2x2 blocks of 16 bytes:
    // a 32-byte pitch and 64 bytes.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 5, 3, 20, 60}, {D3DFMT_X8R8G8B8, 1, 1, 4, 4}, {D3DFMT_R5G6B5, 3, 2, 6, 12},
        {D3DFMT_A4R4G4B4, 7, 1, 14, 14}, {D3DFMT_L8, 3, 3, 3, 9},       {D3DFMT_A8L8, 2, 2, 4, 8},
        {D3DFMT_DXT1, 8, 8, 16, 32},     {D3DFMT_DXT5, 8, 4, 32, 32},   {D3DFMT_DXT1, 1, 1, 8, 8},
        {D3DFMT_DXT3, 6, 6, 32, 64},
    };
    for (const Case& c : cases)
    {
        const FormatInfo* info = FindFormat(c.format);
        ASSERT_NE(info, nullptr) << c.format;
        EXPECT_EQ(RowPitch(*info, c.width), c.pitch) << c.format;
        EXPECT_EQ(LevelBytes(*info, c.width, c.height), c.bytes) << c.format;
    }
    SetCompressedTexturesSupported(false);
    EXPECT_EQ(FindFormat(D3DFMT_DXT1), nullptr);
    // R8G8B8 is not found even with the switch on or off.
    EXPECT_EQ(FindFormat(D3DFMT_R8G8B8), nullptr);
    // The larger side decides the level count: 256 down to 1 is 9 levels. MipExtent shifts and
    // stops at 1: 5>>2 is 1, and a shift of 40 still gives 1.
    EXPECT_EQ(FullMipCount(256, 16), 9u);
    EXPECT_EQ(MipExtent(5, 2), 1u);
    EXPECT_EQ(MipExtent(5, 40), 1u);
}

TEST(FormatTest, X8FormatsReadOpaque)
{
    // The swizzles make X8 formats read alpha as 1, give A8 a red channel of zero and take A8L8's
    // alpha from green.
    EXPECT_EQ(FindFormat(D3DFMT_X8R8G8B8)->swizzle[3], GL_ONE);
    EXPECT_EQ(FindFormat(D3DFMT_A8R8G8B8)->swizzle[3], GL_ALPHA);
    EXPECT_EQ(FindFormat(D3DFMT_A8)->swizzle[0], GL_ZERO);
    EXPECT_EQ(FindFormat(D3DFMT_A8L8)->swizzle[3], GL_GREEN);
}

TEST(VertexLayoutTest, FvfPlacesElementsInDirect3DOrder)
{
    VertexLayout layout;
    // XYZ 12 + normal 12 + point size 4 + diffuse 4 = 32 bytes. Diffuse starts at 28, after the
    // point size in third place.
    ASSERT_TRUE(LayoutFromFvf(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE, layout));
    EXPECT_EQ(layout.fvfStride, 32u);
    ASSERT_EQ(layout.elements.size(), 4u);
    EXPECT_EQ(layout.elements[2].slot, kSlotPointSize);
    EXPECT_EQ(layout.elements[3].offset, 28);
    EXPECT_TRUE(layout.hasPointSize);

    // XYZRHW is 16 bytes. The two texture coordinate sets are 2 floats (8 bytes) and 3 floats (12
    // bytes), set by D3DFVF_TEXCOORDSIZE3(1).
    ASSERT_TRUE(LayoutFromFvf(D3DFVF_XYZRHW | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1), layout));
    EXPECT_TRUE(layout.pretransformed);
    EXPECT_EQ(layout.texCoordSize[0], 2);
    EXPECT_EQ(layout.texCoordSize[1], 3);
    EXPECT_EQ(layout.fvfStride, 16u + 8u + 12u);

    ASSERT_TRUE(LayoutFromFvf(D3DFVF_XYZB2 | D3DFVF_NORMAL, layout));
    EXPECT_EQ(layout.elements[1].offset, 20);  // the normal follows two blend weights
    // Nine texture coordinate sets are more than the layout allows, so it fails.
    EXPECT_FALSE(LayoutFromFvf(D3DFVF_XYZ | (9 << D3DFVF_TEXCOUNT_SHIFT), layout));
}

TEST(VertexLayoutTest, DeclarationsNeedAnEnd)
{
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
        {1, 0, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
        {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 3},
        D3DDECL_END(),
    };
    VertexLayout layout;
    ASSERT_TRUE(LayoutFromDeclaration(elements, layout));
    EXPECT_TRUE(layout.hasDiffuse);
    EXPECT_EQ(layout.elements[1].stream, 1);
    EXPECT_EQ(layout.texCoordSize[3], 2);
    // Declaration type 99 is not a known type, so the declaration is refused.
    const D3DVERTEXELEMENT9 bad[] = {{0, 0, 99, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    EXPECT_FALSE(LayoutFromDeclaration(bad, layout));
}

TEST(PipelineTest, TranslatesStatesToOpenGL)
{
    DeviceState state = DefaultDeviceState(true, 8, 8);
    // With the depth flag true and 24 depth bits, the default states enable depth testing with
    // LEQUAL and cull back faces.
    GlPipelineState p = PipelineFromStates(state, true, 24);
    EXPECT_TRUE(p.depthTest);
    EXPECT_EQ(p.depthFunc, static_cast<GLenum>(GL_LEQUAL));
    EXPECT_TRUE(p.cull);
    EXPECT_EQ(p.cullFace, static_cast<GLenum>(GL_BACK));  // Direct3D's counter-clockwise faces are culled
    EXPECT_FALSE(p.blend);
    state.render[D3DRS_CULLMODE] = D3DCULL_CW;
    state.render[D3DRS_ALPHABLENDENABLE] = TRUE;
    state.render[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
    state.render[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
    state.render[D3DRS_COLORWRITEENABLE] = 0;
    // The bias is scaled by 2^24 for 24 depth bits, so -1/2^24 becomes a constant bias of -1.
    state.render[D3DRS_DEPTHBIAS] = FloatState(-1.0f / (1 << 24));
    p = PipelineFromStates(state, true, 24);
    EXPECT_EQ(p.cullFace, static_cast<GLenum>(GL_FRONT));
    EXPECT_EQ(p.srcColor, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(p.dstAlpha, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_FALSE(p.colorMask[0]);
    EXPECT_FLOAT_EQ(p.constantBias, -1.0f);
    // Without a depth buffer, depth testing is off whatever ZENABLE says.
    EXPECT_FALSE(PipelineFromStates(state, false, 24).depthTest);
    EXPECT_EQ(GlCompare(D3DCMP_GREATEREQUAL), static_cast<GLenum>(GL_GEQUAL));
    // An unknown compare function falls back to GL_ALWAYS.
    EXPECT_EQ(GlCompare(99), static_cast<GLenum>(GL_ALWAYS));
    EXPECT_EQ(GlPrimitive(D3DPT_TRIANGLEFAN), static_cast<GLenum>(GL_TRIANGLE_FAN));
    // Counts follow the primitive type: 2 strip triangles need 2 + 2 = 4 vertices, and 3 lines in
    // a list need 6.
    EXPECT_EQ(VertexCountOf(D3DPT_TRIANGLESTRIP, 2), 4u);
    EXPECT_EQ(VertexCountOf(D3DPT_LINELIST, 3), 6u);
}

class FixedFunctionKeyTest : public ::testing::Test
{
protected:
    // Key reads the fixture's state, layout and textures, so each test changes those first and
    // then calls Key.
    FixedFunctionKey Key(bool points = false)
    {
        return BuildFixedFunctionKey(state, layout, textures, points);
    }
    DeviceState state = DefaultDeviceState(true, 8, 8);
    VertexLayout layout;
    std::array<TextureKind, kStageCount> textures{};
};

TEST_F(FixedFunctionKeyTest, HoldsOnlyWhatChangesTheCode)
{
    LayoutFromFvf(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, layout);
    const FixedFunctionKey base = Key();
    // Only stage 0 counts, because stage 1's colour op defaults to DISABLE.
    EXPECT_EQ(base.stageCount, 1);
    EXPECT_TRUE(base.lighting);
    EXPECT_EQ(base.lightCount, 0);
    // Values that are uniforms do not change the key.
    state.render[D3DRS_FOGSTART] = FloatState(3.0f);
    state.render[D3DRS_AMBIENT] = 0xFF102030;
    EXPECT_TRUE(Key() == base);
    // Colour sources fall back to the material when the vertex has no colour.
    EXPECT_EQ(base.diffuseSource, ColorSource::Material);
    LayoutFromFvf(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, layout);
    EXPECT_EQ(Key().diffuseSource, ColorSource::Diffuse);
    state.render[D3DRS_COLORVERTEX] = FALSE;
    EXPECT_EQ(Key().diffuseSource, ColorSource::Material);

    // Lights 4 and 2 are both enabled. The key lists them by index, so the spot light at 2 comes
    // first.
    state.lights[4] = LightSlot{DefaultLight(), true};
    D3DLIGHT9 spot = DefaultLight();
    spot.Type = D3DLIGHT_SPOT;
    state.lights[2] = LightSlot{spot, true};
    const FixedFunctionKey lit = Key();
    EXPECT_EQ(lit.lightCount, 2);
    EXPECT_EQ(lit.lightType[0], D3DLIGHT_SPOT);  // lights go in index order
    EXPECT_FALSE(lit == base);
    EXPECT_NE(FixedFunctionKeyHash{}(lit), FixedFunctionKeyHash{}(base));
}

TEST_F(FixedFunctionKeyTest, StagesEndAtTheFirstDisabledOne)
{
    // Stages 0 and 1 are active and stage 2 is disabled, so stage 3's ADD is ignored and the count
    // is 2.
    LayoutFromFvf(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, layout);
    textures[0] = TextureKind::Flat;
    state.stage[1][D3DTSS_COLOROP] = D3DTOP_MODULATE2X;
    state.stage[3][D3DTSS_COLOROP] = D3DTOP_ADD;
    state.stage[0][D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_COUNT2;
    const FixedFunctionKey key = Key();
    EXPECT_EQ(key.stageCount, 2);
    EXPECT_FALSE(key.lighting);                  // pre-transformed vertices are never lit
    EXPECT_EQ(key.stages[0].transformCount, 0);  // nor have their coordinates transformed
    EXPECT_EQ(key.stages[1].colorOp, D3DTOP_MODULATE2X);
    // An argument the operation does not read stays out of the key.
    EXPECT_EQ(key.stages[0].colorArg[0], 0);
}

TEST_F(FixedFunctionKeyTest, FogSourceFollowsTheVertexKindAndTheFogModes)
{
    struct Case
    {
        const char* name;
        DWORD fvf;
        DWORD enable, table, vertex, range;
        int fogMode;
        bool fromSpecular, rangeFog;
    };
    constexpr DWORD kWorld = D3DFVF_XYZ | D3DFVF_DIFFUSE;
    constexpr DWORD kScreen = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;
    // World vertices with table fog off use vertex fog, which honours range fog. Table fog ignores
    // range fog. Screen-space vertices with only vertex fog take fog from specular alpha, while
    // table fog uses its own mode.
    const Case cases[] = {
        {"fog off", kScreen, FALSE, D3DFOG_NONE, D3DFOG_LINEAR, TRUE, D3DFOG_NONE, false, false},
        {"world vertex fog", kWorld, TRUE, D3DFOG_NONE, D3DFOG_LINEAR, TRUE, D3DFOG_LINEAR, false, true},
        {"world table fog is never range fog", kWorld, TRUE, D3DFOG_EXP, D3DFOG_LINEAR, TRUE, D3DFOG_EXP,
         false, false},
        {"screen vertex fog takes the specular alpha", kScreen, TRUE, D3DFOG_NONE, D3DFOG_LINEAR, TRUE,
         D3DFOG_NONE, true, false},
        {"screen vertex fog without a vertex mode too", kScreen, TRUE, D3DFOG_NONE, D3DFOG_NONE, FALSE,
         D3DFOG_NONE, true, false},
        {"screen table fog follows the depth", kScreen, TRUE, D3DFOG_LINEAR, D3DFOG_NONE, TRUE, D3DFOG_LINEAR,
         false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LayoutFromFvf(c.fvf, layout);
        state.render[D3DRS_FOGENABLE] = c.enable;
        state.render[D3DRS_FOGTABLEMODE] = c.table;
        state.render[D3DRS_FOGVERTEXMODE] = c.vertex;
        state.render[D3DRS_RANGEFOGENABLE] = c.range;
        const FixedFunctionKey key = Key();
        EXPECT_EQ(key.fogMode, c.fogMode);
        EXPECT_EQ(key.fogFromSpecular != 0, c.fromSpecular);
        EXPECT_EQ(key.rangeFog != 0, c.rangeFog);
        const std::string fragment = FixedFunctionFragmentShader(key);
        // The fragment shader blends in the fog colour whenever a fog mode is set or fog comes
        // from specular alpha.
        EXPECT_EQ(fragment.find("uFogColor.rgb, current.rgb") != std::string::npos,
                  c.fogMode != D3DFOG_NONE || c.fromSpecular);
    }
}

TEST_F(FixedFunctionKeyTest, GeneratedCodeCarriesTheConventions)
{
    LayoutFromFvf(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, layout);
    textures[0] = TextureKind::Flat;
    state.render[D3DRS_FOGENABLE] = TRUE;
    state.render[D3DRS_FOGVERTEXMODE] = D3DFOG_LINEAR;
    state.render[D3DRS_ALPHATESTENABLE] = TRUE;
    state.render[D3DRS_ALPHAFUNC] = D3DCMP_GREATER;
    const FixedFunctionKey key = Key();
    const std::string vertex = FixedFunctionVertexShader(key);
    const std::string fragment = FixedFunctionFragmentShader(key);
    EXPECT_NE(vertex.find("invariant gl_Position"), std::string::npos);
    // This maps the 0..1 depth range to OpenGL's -1..1: z/w of 0 becomes -1 and z/w of 1 becomes
    // 1.
    EXPECT_NE(vertex.find("clip.z * 2.0 - clip.w"), std::string::npos);
    // Alpha test with GREATER produces a discard in the fragment shader.
    EXPECT_NE(fragment.find("discard"), std::string::npos);
    EXPECT_NE(fragment.find("uFogColor"), std::string::npos);
    EXPECT_NE(fragment.find("texture(uTexture0"), std::string::npos);
}

TEST(QueryModelTest, BeginTwiceRestartsAndEndIssues)
{
    QueryModel query;
    // A new query starts signaled. A second Begin restarts it, and End issues it. Once a result
    // has arrived, an End with no Begin is EndEmpty, and Begin and End together are Invalid.
    EXPECT_EQ(query.Current(), QueryModel::State::Signaled);
    EXPECT_EQ(query.Issue(D3DISSUE_BEGIN), QueryModel::Action::Begin);
    EXPECT_FALSE(query.CanAnswer());
    EXPECT_EQ(query.Issue(D3DISSUE_BEGIN), QueryModel::Action::Restart);
    EXPECT_EQ(query.Issue(D3DISSUE_END), QueryModel::Action::End);
    EXPECT_EQ(query.Current(), QueryModel::State::Issued);
    EXPECT_TRUE(query.CanAnswer());
    query.ResultArrived();
    EXPECT_TRUE(query.HasResult());
    EXPECT_EQ(query.Issue(D3DISSUE_END), QueryModel::Action::EndEmpty);
    EXPECT_EQ(query.Issue(D3DISSUE_BEGIN | D3DISSUE_END), QueryModel::Action::Invalid);
}

}  // namespace
