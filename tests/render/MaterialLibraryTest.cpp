// Material sets as values, and the library of named sets.

#include <gtest/gtest.h>

#include <memory>

#include "FakeEffectMaterial.h"
#include "render/MaterialLibrary.h"
#include "render/MaterialSet.h"
#include "render/Texture.h"

namespace
{

TEST(MaterialSetCopyTest, CopiesTakeEveryLayerAndShareTexturesAndEffects)
{
    // Textures as the manager owns them (no image needed: the set keeps their address).
    Texture base, lightMap;
    // The test holds one reference to each texture, so a count still at 1 after the set is gone
    // shows the set took none.
    base.AddRef();
    lightMap.AddRef();
    FakeEffectMaterial effect;
    auto set = std::make_unique<MaterialSet>();
    set->layers[0].maps[BaseMap].texture = &base;
    set->layers[0].name = "first";
    set->layers[5].stages[3].binding.texture = &lightMap;
    set->layers[5].effect = &effect;
    set->layers[5].blendOperation = "LightMap";
    set->properties.SetChildValue("OffsetBias", 0.02f);
    set->savedFogMode = 2;
    set->savedFogColor = 0x00112233;
    set->alphaTestAllowed = false;

    // The copy constructor and Assign are both checked against the same expectations.
    MaterialSet copy(*set);
    MaterialSet assigned;
    assigned.Assign(*set);
    for (const MaterialSet* result : {&copy, &assigned})
    {
        // The count stays at its default of 1, yet layer 5 still comes across.
        EXPECT_EQ(result->layerCount, 1);
        EXPECT_EQ(result->layers[0].maps[BaseMap].texture, &base);
        EXPECT_EQ(result->layers[5].stages[3].binding.texture, &lightMap)
            << "layers beyond the count are copied too";
        EXPECT_EQ(result->layers[5].effect, &effect);
        EXPECT_TRUE(result->layers[5].blendOperation.Equals("LightMap"));
        EXPECT_EQ(result->savedFogMode, 2u);
        EXPECT_EQ(result->savedFogColor, 0x00112233u);
        EXPECT_FALSE(result->alphaTestAllowed);
        float bias = 0.0f;
        EXPECT_TRUE(result->properties.GetChildValue("OffsetBias", bias));
        EXPECT_EQ(bias, 0.02f);
    }

    // Deep copies: changing the original leaves the copies alone.
    set->layers[0].name = "changed";
    set->properties.SetChildValue("OffsetBias", 0.5f);
    float bias = 0.0f;
    copy.properties.GetChildValue("OffsetBias", bias);
    EXPECT_EQ(bias, 0.02f);
    EXPECT_TRUE(copy.layers[0].name.Equals("first"));

    // Raising the count of a copy shows the copied layers.
    copy.layerCount = 6;
    // Layers 0 to 4 hold no effect, so FirstLayerEffect, now scanning six layers, finds the one on
    // layer 5.
    EXPECT_EQ(copy.FirstLayerEffect(), &effect);

    // Sets neither count nor release what they point to.
    set.reset();
    // Destroying the set leaves the reference counts where the test put them.
    EXPECT_EQ(base.GetRefCount(), 1);
    EXPECT_EQ(lightMap.GetRefCount(), 1);
    // The test drops its own references.
    base.Release();
    lightMap.Release();
}

TEST(MaterialSetCopyTest, FirstLayerEffectLooksOnlyWithinTheCount)
{
    FakeEffectMaterial first, second;
    MaterialSet set;
    // With the default count of 1, only layer 0 is searched.
    EXPECT_EQ(set.FirstLayerEffect(), nullptr);
    set.layers[1].effect = &first;
    // Layer 1's effect lies outside the count, so it is not found.
    EXPECT_EQ(set.FirstLayerEffect(), nullptr);
    set.layerCount = 3;
    set.layers[2].effect = &second;
    // With three layers searched, the lowest layer holding an effect wins over layer 2.
    EXPECT_EQ(set.FirstLayerEffect(), &first);
}

TEST(MaterialLibraryTest, FindCopiesTheStoredSetOrLeavesTheCallersAlone)
{
    MaterialLibrary library;
    MaterialSet snow;
    snow.layers[0].blendOperation = "Snow";
    snow.layerCount = 2;
    // Insert stores a copy, so changing snow afterwards leaves the stored set as it was.
    library.Insert("Snow", snow);
    snow.layers[0].blendOperation = "changed after insertion";

    MaterialSet found;
    ASSERT_TRUE(library.Find("Snow", found));
    EXPECT_TRUE(found.layers[0].blendOperation.Equals("Snow"));
    EXPECT_EQ(found.layerCount, 2);

    MaterialSet untouched;
    untouched.layers[0].blendOperation = "mine";
    // A miss returns false and leaves the output set as it was, layer count included.
    EXPECT_FALSE(library.Find("Ice", untouched));
    EXPECT_FALSE(library.Find("snow", untouched)) << "names are compared with their letter case";
    EXPECT_TRUE(untouched.layers[0].blendOperation.Equals("mine"));
    EXPECT_EQ(untouched.layerCount, 1);
}

TEST(MaterialLibraryTest, NamesDifferingInCaseAreTwoEntriesAndASecondInsertReplaces)
{
    MaterialLibrary library;
    MaterialSet first, second, other;
    first.layers[0].blendOperation = "first";
    second.layers[0].blendOperation = "second";
    other.layers[0].blendOperation = "other";
    library.Insert("Roof", first);
    library.Insert("roof", other);
    library.Insert("Roof", second);
    // "roof" is an entry of its own, and the second "Roof" replaces the first, so two entries
    // remain.
    EXPECT_EQ(library.count, 2);

    MaterialSet found;
    ASSERT_TRUE(library.Find("Roof", found));
    EXPECT_TRUE(found.layers[0].blendOperation.Equals("second"));
    ASSERT_TRUE(library.Find("roof", found));
    EXPECT_TRUE(found.layers[0].blendOperation.Equals("other"));

    // After clearing, the count is 0 and earlier names are no longer found.
    library.ClearAndDestroy();
    EXPECT_EQ(library.count, 0);
    EXPECT_FALSE(library.Find("Roof", found));
}

}  // namespace
