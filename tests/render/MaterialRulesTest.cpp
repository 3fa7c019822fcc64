// The material records' defaults and the small rules that shape a layer:
// which arguments an operation reads, blend modes and alpha presets.

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "render/Material.h"
#include "render/MaterialColors.h"
#include "render/MaterialSet.h"

namespace
{

// Checks ArgUsed against a table for argument slots 0 to 2. Slot 0 is read only by MULTIPLYADD and
// LERP. Each SELECTARG reads just its own slot, the two-argument operations read 1 and 2, and
// DISABLE or kTextureOpUnset read none.
TEST(MaterialRulesTest, OperationsReadTheirArguments)
{
    struct Case
    {
        DWORD operation;
        // Index k holds the expected ArgUsed answer for argument k.
        std::array<bool, 3> reads;
    };
    const Case cases[] = {
        {D3DTOP_DISABLE, {false, false, false}},    {kTextureOpUnset, {false, false, false}},
        {D3DTOP_SELECTARG1, {false, true, false}},  {D3DTOP_SELECTARG2, {false, false, true}},
        {D3DTOP_MULTIPLYADD, {true, true, true}},   {D3DTOP_LERP, {true, true, true}},
        {D3DTOP_MODULATE, {false, true, true}},     {D3DTOP_ADD, {false, true, true}},
        {D3DTOP_DOTPRODUCT3, {false, true, true}},  {D3DTOP_MODULATE2X, {false, true, true}},
    };
    for (const Case& c : cases)
    {
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(ArgUsed(c.operation, k), c.reads[k]) << "operation " << c.operation << ", argument " << k;
    }
}

TEST(MaterialRulesTest, OperationReadsASourceWhateverItsModifiers)
{
    // Argument 1 carries the COMPLEMENT modifier on top of TEXTURE, so the first check passes only
    // if OperationReads matches the source with its modifier bits set aside.
    const std::array<DWORD, 3> args{D3DTA_TFACTOR, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE};
    EXPECT_TRUE(OperationReads(D3DTOP_MODULATE, args, D3DTA_TEXTURE));
    EXPECT_FALSE(OperationReads(D3DTOP_MODULATE, args, D3DTA_TFACTOR)) << "argument 0 is not read";
    // LERP reads argument 0, so the TFACTOR that MODULATE skipped is found here.
    EXPECT_TRUE(OperationReads(D3DTOP_LERP, args, D3DTA_TFACTOR));
    // SELECTARG2 reads only argument 2, which holds DIFFUSE.
    EXPECT_FALSE(OperationReads(D3DTOP_SELECTARG2, args, D3DTA_TEXTURE));
}

// Mode 1 turns blending off and sets source-alpha factors. The others turn it on: most set their
// own factors, while ADDSIGNED and 0 leave both factors as they were.
TEST(MaterialRulesTest, BlendModesSetTheFactors)
{
    struct Case
    {
        DWORD mode;
        bool blends;
        D3DBLEND source, destination;
    };
    // Each case starts from factors no mode sets, so a kept factor shows.
    const Case cases[] = {
        {1, false, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {D3DTOP_MODULATE, true, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO},
        {D3DTOP_MODULATE2X, true, D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR},
        {kTextureOpUnset, true, D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR},
        {D3DTOP_ADD, true, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
        {D3DTOP_ADDSIGNED, true, D3DBLEND_INVDESTALPHA, D3DBLEND_BOTHSRCALPHA},
        {0, true, D3DBLEND_INVDESTALPHA, D3DBLEND_BOTHSRCALPHA},
    };
    for (const Case& c : cases)
    {
        Material layer;
        // alphaBlend starts as the opposite of the expected answer, so a mode that leaves it alone
        // fails the check.
        layer.alphaBlend = !c.blends;
        layer.srcBlend = D3DBLEND_INVDESTALPHA;
        layer.destBlend = D3DBLEND_BOTHSRCALPHA;
        layer.SetBlendMode(c.mode);
        EXPECT_EQ(layer.alphaBlend, c.blends) << "mode " << c.mode;
        EXPECT_EQ(layer.srcBlend, c.source) << "mode " << c.mode;
        EXPECT_EQ(layer.destBlend, c.destination) << "mode " << c.mode;
    }
}

// Kind 0 only disables the operation, and the single-argument presets leave argument 2 as it was.
// Kinds 7 and -1 change nothing, so alphaOp stays ADD.
TEST(MaterialRulesTest, AlphaSourcesSetTheAlphaOperation)
{
    // Arguments before the preset: 0 diffuse, 1 specular, 2 current, so kept ones show.
    constexpr DWORD kOld1 = D3DTA_SPECULAR, kOld2 = D3DTA_CURRENT;
    struct Case
    {
        int kind;
        D3DTEXTUREOP operation;
        DWORD arg1, arg2;
    };
    const Case cases[] = {
        {0, D3DTOP_DISABLE, kOld1, kOld2},
        {1, D3DTOP_SELECTARG1, D3DTA_TFACTOR, kOld2},
        {2, D3DTOP_SELECTARG1, D3DTA_TEXTURE, kOld2},
        {3, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR},
        {4, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, kOld2},
        {5, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_TFACTOR},
        {6, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE},
        {7, D3DTOP_ADD, kOld1, kOld2},
        {-1, D3DTOP_ADD, kOld1, kOld2},
    };
    for (const Case& c : cases)
    {
        TextureStage stage;
        // No kind from 0 to 6 sets ADD, so an untouched operation is easy to tell apart.
        stage.alphaOp = D3DTOP_ADD;
        stage.alphaArgs = {D3DTA_DIFFUSE, kOld1, kOld2};
        stage.SetAlphaSource(c.kind);
        EXPECT_EQ(stage.alphaOp, c.operation) << "kind " << c.kind;
        // Argument 0 is never written by any kind in the table.
        EXPECT_EQ(stage.alphaArgs[0], DWORD{D3DTA_DIFFUSE}) << "kind " << c.kind;
        EXPECT_EQ(stage.alphaArgs[1], c.arg1) << "kind " << c.kind;
        EXPECT_EQ(stage.alphaArgs[2], c.arg2) << "kind " << c.kind;
        EXPECT_EQ(stage.colorOp, D3DTOP_DISABLE) << "the colour side is not touched";
    }
}

// A fresh set leaves stage 0 of layer 0 at kTextureOpUnset for both colour and alpha, so those
// operations are decided when the set is applied. Stage 1 and the next layer's stage 0 start
// disabled.
TEST(MaterialRulesTest, NewSetHasOneLayerLeftToTheApply)
{
    const MaterialSet set;
    EXPECT_EQ(set.layerCount, 1);
    EXPECT_EQ(set.drawContext, nullptr);
    EXPECT_TRUE(set.alphaTestAllowed);
    EXPECT_EQ(set.savedFogMode, 0u);
    EXPECT_EQ(set.properties.count, 0);
    EXPECT_EQ(set.layers[0].stages[0].colorOp, kTextureOpUnset);
    EXPECT_EQ(set.layers[0].stages[0].alphaOp, kTextureOpUnset);
    EXPECT_EQ(set.layers[0].stages[1].colorOp, D3DTOP_DISABLE);
    EXPECT_EQ(set.layers[1].stages[0].colorOp, D3DTOP_DISABLE);
    for (const Material& layer : set.layers)
    {
        // texCoordIndex equal to the stage number holds for every stage of every layer.
        for (int i = 0; i < kTextureStageCount; ++i)
            EXPECT_EQ(layer.stages[i].texCoordIndex, DWORD(i)) << "each stage reads its own coordinate set";
    }

    const Material& layer = set.layers[0];
    EXPECT_EQ(layer.effect, nullptr);
    EXPECT_EQ(layer.zFunc, D3DCMP_LESSEQUAL);
    EXPECT_EQ(layer.cullMode, D3DCULL_CCW);
    // With reference 1 and GREATEREQUAL, the alpha test rejects only pixels whose alpha is 0.
    EXPECT_EQ(layer.alphaRef, 1u);
    EXPECT_EQ(layer.alphaFunc, D3DCMP_GREATEREQUAL);
    EXPECT_EQ(layer.alpha, 1.0f);
    EXPECT_FALSE(layer.stages[0].transform.valid);
    EXPECT_EQ(layer.maps[BaseMap].minFilter, D3DTEXF_LINEAR);
    EXPECT_EQ(layer.maps[BaseMap].addressU, D3DTADDRESS_WRAP);
}

// The first Color value lands in D3D alpha and the other three in r, g and b. Color(0.25, 0.5,
// 0.75, 1.0) becomes Diffuse r 0.5, g 0.75, b 1.0, a 0.25, and GetDiffuse hands back the Color
// order.
TEST(MaterialRulesTest, MaterialColorsKeepTheDeviceLayout)
{
    MaterialColors colors;
    const D3DMATERIAL9 defaults = colors.ToD3DMaterial();
    EXPECT_EQ(defaults.Diffuse.r, 1.0f);
    EXPECT_EQ(defaults.Emissive.a, 0.0f);
    EXPECT_EQ(defaults.Power, 16.0f);

    colors.SetDiffuse(Color(0.25f, 0.5f, 0.75f, 1.0f));
    colors.SetEmissive(Color(1.0f, 0.1f, 0.2f, 0.3f));
    colors.SetPower(4.0f);
    const D3DMATERIAL9 material = colors.ToD3DMaterial();
    EXPECT_EQ(material.Diffuse.r, 0.5f);
    EXPECT_EQ(material.Diffuse.g, 0.75f);
    EXPECT_EQ(material.Diffuse.b, 1.0f);
    EXPECT_EQ(material.Diffuse.a, 0.25f);
    // Color(1.0, 0.1, 0.2, 0.3) puts its third value, 0.2, into Emissive.g.
    EXPECT_EQ(material.Emissive.g, 0.2f);
    EXPECT_EQ(material.Power, 4.0f);
    EXPECT_TRUE(colors.GetDiffuse().Equals(Color(0.25f, 0.5f, 0.75f, 1.0f)));

    MaterialColors same = colors;
    EXPECT_TRUE(same.Equals(colors));
    // Equals treats a power change of only 0.0001 as a difference.
    same.SetPower(4.0001f);
    EXPECT_FALSE(same.Equals(colors));
    // Reassigning restores an equal copy, so the next check sees only the specular change.
    same = colors;
    same.SetSpecular(Color(1.0f, 1.0f, 1.0f, 0.5f));
    EXPECT_FALSE(same.Equals(colors));
}

}  // namespace
