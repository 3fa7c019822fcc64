// Folding a material set's layers by their blend-operation names.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>

#include "FakeEffectMaterial.h"
#include "render/MaterialSet.h"
#include "render/Texture.h"

namespace
{

// A set of plain layers named as given.
MaterialSet LayersNamed(std::initializer_list<const char*> names)
{
    // The count is reset first so the set holds exactly the named layers, each otherwise left as a
    // default Material.
    MaterialSet set;
    set.layerCount = 0;
    for (const char* name : names)
        set.layers[set.layerCount++].blendOperation = name;
    return set;
}

// Everything CombineLayers may change, compared field by field.
void ExpectSameLayers(const MaterialSet& a, const MaterialSet& b)
{
    ASSERT_EQ(a.layerCount, b.layerCount);
    for (int i = 0; i < a.layerCount; ++i)
    {
        const Material& x = a.layers[i];
        const Material& y = b.layers[i];
        SCOPED_TRACE(testing::Message() << "layer " << i);
        EXPECT_EQ(x.effect, y.effect);
        EXPECT_TRUE(x.blendOperation.Equals(y.blendOperation));
        EXPECT_EQ(x.alphaBlend, y.alphaBlend);
        EXPECT_EQ(x.srcBlend, y.srcBlend);
        EXPECT_EQ(x.destBlend, y.destBlend);
        EXPECT_EQ(x.lit, y.lit);
        // Compares the float's bits, so 0 and -0, or biases that differ only in the last bit, do
        // not count as equal.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(x.depthBias), std::bit_cast<std::uint32_t>(y.depthBias));
        for (int s = 0; s < kTextureStageCount; ++s)
        {
            SCOPED_TRACE(testing::Message() << "stage " << s);
            EXPECT_EQ(x.stages[s].colorOp, y.stages[s].colorOp);
            EXPECT_EQ(x.stages[s].alphaOp, y.stages[s].alphaOp);
            EXPECT_EQ(x.stages[s].colorArgs, y.stages[s].colorArgs);
            EXPECT_EQ(x.stages[s].alphaArgs, y.stages[s].alphaArgs);
            EXPECT_EQ(x.stages[s].texCoordIndex, y.stages[s].texCoordIndex);
            EXPECT_EQ(x.stages[s].binding.texture, y.stages[s].binding.texture);
        }
    }
}

std::uint32_t BiasBits(const Material& layer)
{
    return std::bit_cast<std::uint32_t>(layer.depthBias);
}

TEST(CombineLayersTest, LightMapFoldsIntoASecondStage)
{
    Texture base, lightMap;
    // An unnamed base layer followed by a layer named LightMap folds into one output layer.
    MaterialSet set = LayersNamed({"", "LightMap"});
    set.layers[0].maps[BaseMap].texture = &base;
    set.layers[0].maps[BaseMap].addressU = D3DTADDRESS_CLAMP;
    set.layers[1].maps[BaseMap].texture = &lightMap;
    set.CombineLayers();

    ASSERT_EQ(set.layerCount, 1);
    const Material& layer = set.layers[0];
    const TextureStage& first = layer.stages[0];
    EXPECT_EQ(first.binding.texture, &base);
    EXPECT_EQ(first.binding.addressU, D3DTADDRESS_CLAMP) << "the whole base map binding";
    // Stage 0 selects the base texture as argument 1, and its alpha operation stays unset.
    EXPECT_EQ(first.colorOp, D3DTOP_SELECTARG1);
    EXPECT_EQ(first.colorArgs[1], DWORD{D3DTA_TEXTURE});
    EXPECT_EQ(first.alphaOp, kTextureOpUnset);
    EXPECT_EQ(first.texCoordIndex, 0u);
    const TextureStage& second = layer.stages[1];
    EXPECT_EQ(second.binding.texture, &lightMap);
    // Stage 1 doubles the product of the running colour and the light map texture.
    EXPECT_EQ(second.colorOp, D3DTOP_MODULATE2X);
    EXPECT_EQ(second.colorArgs[1], DWORD{D3DTA_CURRENT});
    EXPECT_EQ(second.colorArgs[2], DWORD{D3DTA_TEXTURE});
    EXPECT_EQ(second.alphaOp, kTextureOpUnset);
    EXPECT_EQ(second.texCoordIndex, 1u) << "the light map reads the second coordinate set";
    // Disabling stage 2 ends the texture cascade after the light map.
    EXPECT_EQ(layer.stages[2].colorOp, D3DTOP_DISABLE);
    EXPECT_FALSE(layer.alphaBlend);
    EXPECT_EQ(BiasBits(layer), 0u) << "one output layer keeps its depth bias";
}

TEST(CombineLayersTest, StagesWithoutATextureTakeTheDiffuseColour)
{
    MaterialSet set = LayersNamed({"", "LightMap"});
    // Neither layer has a texture, so argument 2 of the light map stage falls back to the diffuse
    // colour.
    set.CombineLayers();
    EXPECT_EQ(set.layers[0].stages[0].colorOp, D3DTOP_DISABLE) << "unlit and untextured: nothing to select";
    EXPECT_EQ(set.layers[0].stages[1].colorArgs[2], DWORD{D3DTA_DIFFUSE});

    MaterialSet lit = LayersNamed({""});
    // Lit but untextured, so stage 0 passes the diffuse colour through.
    lit.layers[0].lit = true;
    lit.CombineLayers();
    EXPECT_EQ(lit.layers[0].stages[0].colorOp, D3DTOP_SELECTARG1);
    EXPECT_EQ(lit.layers[0].stages[0].colorArgs[1], DWORD{D3DTA_DIFFUSE});

    Texture base;
    // The set is already combined; after a base texture is added, combining again makes stage 0
    // modulate the texture by the diffuse colour.
    lit.layers[0].maps[BaseMap].texture = &base;
    lit.CombineLayers();
    EXPECT_EQ(lit.layers[0].stages[0].colorOp, D3DTOP_MODULATE);
    EXPECT_EQ(lit.layers[0].stages[0].colorArgs[1], DWORD{D3DTA_TEXTURE});
    EXPECT_EQ(lit.layers[0].stages[0].colorArgs[2], DWORD{D3DTA_DIFFUSE});
}

TEST(CombineLayersTest, BlendOperationNamesGiveTheFoldedStageItsOperation)
{
    struct Case
    {
        const char* name;
        DWORD operation;
        bool sphereMap;
    };
    // Names match without regard to case, anywhere in the string: 'Snow LIGHTMAP 2' folds as a
    // light map and 'Gladden' as an add. Modulate2X and AddSigned win over their shorter prefixes
    // Modulate and Add. Names containing chrome also add the sphere-map flag to the coordinate
    // index. Decal and an empty name still fold but leave the operation unset.
    const Case cases[] = {
        {"LightMap", D3DTOP_MODULATE2X, false},   {"lightmap", D3DTOP_MODULATE2X, false},
        {"Snow LIGHTMAP 2", D3DTOP_MODULATE2X, false}, {"Modulate2X", D3DTOP_MODULATE2X, false},
        {"Modulate", D3DTOP_MODULATE, false},     {"AddSigned", D3DTOP_ADDSIGNED, false},
        {"Add", D3DTOP_ADD, false},               {"Gladden", D3DTOP_ADD, false},
        {"Chrome", D3DTOP_ADD, true},             {"old chrome trim", D3DTOP_ADD, true},
        {"Decal", kTextureOpUnset, false},        {"", kTextureOpUnset, false},
    };
    for (const Case& c : cases)
    {
        MaterialSet set = LayersNamed({"", c.name});
        set.CombineLayers();
        ASSERT_EQ(set.layerCount, 1) << c.name;
        const TextureStage& stage = set.layers[0].stages[1];
        EXPECT_EQ(stage.colorOp, static_cast<D3DTEXTUREOP>(c.operation)) << c.name;
        // Stage 1 reads coordinate set 1, the folded layer's index in the input.
        EXPECT_EQ(stage.texCoordIndex, c.sphereMap ? DWORD{1 | D3DTSS_TCI_SPHEREMAP} : 1u) << c.name;
    }
}

TEST(CombineLayersTest, FirstLayerBlendsByItsOwnName)
{
    // A lone first layer named Modulate multiplies into the framebuffer: DESTCOLOR times the
    // source plus ZERO times the destination.
    MaterialSet multiply = LayersNamed({"Modulate"});
    multiply.CombineLayers();
    EXPECT_TRUE(multiply.layers[0].alphaBlend);
    EXPECT_EQ(multiply.layers[0].srcBlend, D3DBLEND_DESTCOLOR);
    EXPECT_EQ(multiply.layers[0].destBlend, D3DBLEND_ZERO);

    // Blending a node property asked for gives way to the name, which names none.
    MaterialSet plain = LayersNamed({"Base"});
    plain.layers[0].SetBlendMode(D3DTOP_ADD);
    plain.layers[0].lit = true;
    plain.CombineLayers();
    // Blending stays off, and the factors remain the defaults SRCALPHA and INVSRCALPHA.
    EXPECT_FALSE(plain.layers[0].alphaBlend);
    EXPECT_EQ(plain.layers[0].srcBlend, D3DBLEND_SRCALPHA);
    EXPECT_EQ(plain.layers[0].destBlend, D3DBLEND_INVSRCALPHA);
    EXPECT_TRUE(plain.layers[0].lit) << "the first layer stays lit";
}

TEST(CombineLayersTest, EffectLayersStandAloneAndOutputsStayInOrder)
{
    FakeEffectMaterial first, second;
    // base, folded light map, effect, plain, folded "Add", effect
    MaterialSet set = LayersNamed({"Base", "LightMap", "Bumpy", "Second", "Add", "Shiny"});
    set.layers[2].effect = &first;
    set.layers[5].effect = &second;
    for (int i = 0; i < 6; ++i)
        set.layers[i].lit = true;
    set.CombineLayers();

    // Six inputs give four outputs: Base with LightMap, the Bumpy effect, Second with Add, and the
    // Shiny effect.
    ASSERT_EQ(set.layerCount, 4);
    EXPECT_TRUE(set.layers[0].blendOperation.Equals("Base"));
    EXPECT_EQ(set.layers[0].stages[1].colorOp, D3DTOP_MODULATE2X);
    EXPECT_EQ(set.layers[1].effect, &first);
    EXPECT_TRUE(set.layers[2].blendOperation.Equals("Second"));
    EXPECT_EQ(set.layers[2].effect, nullptr);
    // Second was input layer 3 and Add was input 4, so their stages keep coordinate sets 3 and 4
    // after moving to output 2.
    EXPECT_EQ(set.layers[2].stages[0].texCoordIndex, 3u) << "a moved layer keeps reading its own coordinate set";
    EXPECT_EQ(set.layers[2].stages[1].colorOp, D3DTOP_ADD);
    EXPECT_EQ(set.layers[2].stages[1].texCoordIndex, 4u);
    EXPECT_EQ(set.layers[3].effect, &second);

    EXPECT_TRUE(set.layers[0].lit);
    // Every layer after the first has alpha blending turned on and lighting turned off.
    for (int i = 1; i < 4; ++i)
    {
        EXPECT_FALSE(set.layers[i].lit) << "layer " << i << " draws over the first";
        EXPECT_TRUE(set.layers[i].alphaBlend) << "layer " << i;
    }
    // With DESTCOLOR and SRCCOLOR the result is src*dest + dest*src, twice the product.
    EXPECT_EQ(set.layers[1].srcBlend, D3DBLEND_DESTCOLOR) << "a name without a blend word modulates twice";
    EXPECT_EQ(set.layers[1].destBlend, D3DBLEND_SRCCOLOR);
    EXPECT_EQ(set.layers[1].stages[0].colorOp, D3DTOP_DISABLE) << "an effect layer's stages are its own";
    EXPECT_EQ(BiasBits(set.layers[0]), 0u) << "four output layers keep the bias";
}

TEST(CombineLayersTest, ExactlyTwoOutputLayersBiasTheFirst)
{
    FakeEffectMaterial effect;
    MaterialSet set = LayersNamed({"", "LightMap", "Shiny"});
    set.layers[2].effect = &effect;
    set.layers[2].SetBlendMode(D3DTOP_ADD);
    set.layers[2].lit = true;
    set.CombineLayers();

    // The light map folds into layer 0, which leaves two outputs; that is the case that sets layer
    // 0's bias.
    ASSERT_EQ(set.layerCount, 2);
    // The bits of the float 1e-5, checked exactly here and then by value.
    EXPECT_EQ(BiasBits(set.layers[0]), 0x3727C5ACu);
    EXPECT_NEAR(set.layers[0].depthBias, 1e-5f, 1e-12f);
    EXPECT_EQ(set.layers[1].effect, &effect);
    EXPECT_EQ(set.layers[1].srcBlend, D3DBLEND_SRCALPHA) << "a layer that blends already keeps its factors";
    EXPECT_EQ(set.layers[1].destBlend, D3DBLEND_ONE);
    // The effect layer was set lit, but it still loses lighting because it draws over the first
    // layer.
    EXPECT_FALSE(set.layers[1].lit);

    MaterialSet three = LayersNamed({"", "Shiny", "Other"});
    three.layers[1].effect = &effect;
    // A nonzero bias shows that three outputs leave it untouched.
    three.layers[0].depthBias = 0.5f;
    three.CombineLayers();
    ASSERT_EQ(three.layerCount, 3);
    EXPECT_EQ(three.layers[0].depthBias, 0.5f);
}

TEST(CombineLayersTest, CombiningACombinedSetChangesNothing)
{
    FakeEffectMaterial effect;
    Texture base, lightMap;
    MaterialSet lightMapped = LayersNamed({"", "LightMap"});
    lightMapped.layers[0].lit = true;
    lightMapped.layers[0].maps[BaseMap].texture = &base;
    lightMapped.layers[1].maps[BaseMap].texture = &lightMap;
    MaterialSet withEffects = LayersNamed({"Base", "LightMap", "Bumpy", "Second", "Add", "Shiny"});
    withEffects.layers[2].effect = &effect;
    withEffects.layers[5].effect = &effect;
    MaterialSet effectFirst = LayersNamed({"Bumpy", "Modulate"});
    effectFirst.layers[0].effect = &effect;

    // Once combined, each set must come out the same, field by field, when a copy is combined
    // again. The three sets cover folded stages, effect layers and an effect as the first layer.
    for (MaterialSet* set : {&lightMapped, &withEffects, &effectFirst})
    {
        set->CombineLayers();
        // A copy, so the first result stays to compare against.
        MaterialSet again = *set;
        again.CombineLayers();
        ExpectSameLayers(again, *set);
    }
}

}  // namespace
