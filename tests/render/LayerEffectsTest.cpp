// Material layers pick their effect materials from the maps they carry.

#include <gtest/gtest.h>

#include <initializer_list>

#include "FakeEffectMaterial.h"
#include "render/EffectManager.h"
#include "render/MaterialSet.h"
#include "render/Texture.h"

namespace
{

// Registers six named stub effects with one manager so layers can find them by name. kept_ is
// never registered; it is the effect a layer holds before assignment, so a layer that still points
// at it was left alone.
class LayerEffectsTest : public testing::Test
{
protected:
    LayerEffectsTest()
    {
        // Each stub is registered before any test body runs, so every lookup in manager_ can find
        // it.
        for (NamedStubMaterial* material : {&bump_, &reflPP_, &reflPV_, &refrPP_, &refrPV_, &low_})
            manager_.RegisterVariants(material);
    }

    // A layer carrying the given maps, each bound to a texture.
    void GiveMaps(Material& layer, std::initializer_list<MaterialMap> maps)
    {
        for (MaterialMap map : maps)
            layer.maps[map].texture = &texture_;
    }

    EffectManager manager_;
    Texture texture_;
    NamedStubMaterial bump_{manager_, "Bump", 130};
    NamedStubMaterial reflPP_{manager_, "ReflPP", 200};
    NamedStubMaterial reflPV_{manager_, "ReflPV", 200};
    NamedStubMaterial refrPP_{manager_, "RefrPP", 200};
    NamedStubMaterial refrPV_{manager_, "RefrPV", 200};
    NamedStubMaterial low_{manager_, "Low", 100};
    FakeEffectMaterial kept_;
};

TEST_F(LayerEffectsTest, TheMapsChooseTheEffect)
{
    struct Case
    {
        std::initializer_list<MaterialMap> maps;
        EffectMaterial* expected;
    };
    // A bump map alone picks Bump. Reflection or refraction alone picks the PV variant, and either
    // one with a bump map picks the PP variant. Maps that call for no effect, or no maps at all,
    // leave kept_ in place.
    const Case cases[] = {
        {{BumpMap}, &bump_},
        {{ReflectionMap}, &reflPV_},
        {{ReflectionMap, BumpMap}, &reflPP_},
        {{RefractionMap}, &refrPV_},
        {{RefractionMap, BumpMap}, &refrPP_},
        {{ReflectionMap, RefractionMap}, &reflPV_},  // reflection wins over refraction
        {{BaseMap, SpecularMap}, &kept_},            // no effect called for: the layer keeps its own
        {{}, &kept_},
    };
    for (const Case& c : cases)
    {
        MaterialSet set;
        set.layers[0].effect = &kept_;
        GiveMaps(set.layers[0], c.maps);
        set.AssignLayerEffects(manager_);
        // &c - cases is the index of the case, which the failure message names.
        EXPECT_EQ(set.layers[0].effect, c.expected) << "case " << (&c - cases);
    }
}

TEST_F(LayerEffectsTest, AnUnregisteredNameLeavesTheLayerWithoutEffect)
{
    EffectManager empty;
    MaterialSet set;
    set.layers[0].effect = &kept_;
    GiveMaps(set.layers[0], {BumpMap});
    // A bump map calls for an effect the empty manager lacks, so the old effect is cleared to null
    // rather than kept.
    set.AssignLayerEffects(empty);
    EXPECT_EQ(set.layers[0].effect, nullptr);
}

TEST_F(LayerEffectsTest, OnlyLayersOfTheLayerCountChange)
{
    MaterialSet set;
    // Every layer carries a bump map, but only the first layerCount layers are reassigned; layer 2
    // keeps its default null effect.
    set.layerCount = 2;
    for (Material& layer : set.layers)
        GiveMaps(layer, {BumpMap});
    set.AssignLayerEffects(manager_);
    EXPECT_EQ(set.layers[0].effect, &bump_);
    EXPECT_EQ(set.layers[1].effect, &bump_);
    EXPECT_EQ(set.layers[2].effect, nullptr);
}

}  // namespace
