// Effects compiled from their source or loaded from the compiled-effect cache, on the offscreen
// device: what is written where, damaged and missing cache files, techniques and their light
// counts, and device resets.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "EffectDeviceTest.h"
#include "render/Effect.h"
#include "render/EffectCache.h"
#include "render/LightCombinations.h"

namespace fs = std::filesystem;

namespace
{

// Two light types, DIR inserted before POINT, each allowing up to three lights; Descriptor passes
// its counts in this same order, DIR first.
LightTypeTable DirAndPoint()
{
    LightTypeSpec lightType;
    lightType.maximumCount = 3;
    LightTypeTable types;
    types.Insert("DIR", lightType);
    types.Insert("POINT", lightType);
    return types;
}

// Builds the descriptor every cache test loads: the source path, whether the compiled effect is
// saved (on by default), whether compiling is forced (off by default), and the light macros for
// dirs directional and points point lights; Descriptor(source, 2, 1) leads to the cache file
// kTwoDirsOnePoint.
EffectDescriptor Descriptor(const std::string& source, int32_t dirs, int32_t points, bool save = true,
                            bool always = false)
{
    EffectDescriptor descriptor;
    descriptor.source = FileRef(source.c_str());
    descriptor.saveCompiled = save;
    descriptor.alwaysCompile = always;
    // Indexed like the table from DirAndPoint: counts[0] is the DIR count, counts[1] the POINT
    // count.
    const int32_t counts[] = {dirs, points};
    AppendLightMacros(descriptor.macros, DirAndPoint(), counts, 0, 11);
    return descriptor;
}

// The cache file name for two directional lights and one point light; the point light's macro is
// numbered on from the directional ones, so it reads POINT3 after DIR1 and DIR2.
const char* const kTwoDirsOnePoint = "Parallax_T DIR1DIR2NUMDIR2POINT3NUMPOINT1TEXCOORDSPS_MODELps_1_1.fxo";

// An effect whose first technique does not link (its pixel code does not compile) and whose
// second counts lights in annotations among others.
const char* const kAnnotatedEffect = R"(
glsl VS { vec4 vs_main() { return vec4(POSITION.xyz, 1.0); } }
glsl GoodPS { vec4 ps_main() { return vec4(1.0); } }
glsl BrokenPS { vec4 ps_main() { return undefinedName; } }
technique Broken < int DIR = 1; > { pass { VertexShader = VS; PixelShader = BrokenPS; } }
technique Counted < int DIR = 2; int POINT = 0; string Note = "x"; float Weight = 1.5; bool On = true; >
{
    pass { VertexShader = VS; PixelShader = GoodPS; }
    pass { VertexShader = VS; PixelShader = GoodPS; }
}
)";

// Each test gets the checked-in effect copied into a fresh temporary folder as Parallax_T.fx, with
// its cache expected in a Parallax_T folder beside it.
class EffectCacheTest : public EffectDeviceTest
{
protected:
    void SetUp() override
    {
        EffectDeviceTest::SetUp();
        // The path folder.Write returns is used as the descriptor's source, so every load below
        // names the file by that path.
        source = folder.Write("Parallax_T.fx", TestEffectSource());
        cacheFile = folder / ("Parallax_T/" + std::string(kTwoDirsOnePoint));
    }

    std::string source;
    std::string cacheFile;
};

}  // namespace

TEST_F(EffectCacheTest, CompilesOnceAndLoadsFromTheCacheFileAfterwards)
{
    Effect compiled;
    ASSERT_TRUE(compiled.Load(Descriptor(source, 2, 1)));
    // Saving is on by default in Descriptor, so the first load must have written the cache file.
    ASSERT_TRUE(fs::is_regular_file(cacheFile));
    const std::string bytes = ReadFile(cacheFile);
    EXPECT_FALSE(bytes.empty());

    ASSERT_EQ(compiled.GetTechniques().count, 1);
    const TechniqueInfo& technique = compiled.GetTechniques().first->key;
    EXPECT_STREQ(technique.name.Text(), "Parallax");
    EXPECT_EQ(technique.effect, &compiled);
    EXPECT_EQ(technique.passes, 1);
    // The technique's total is the sum of its light counts: 2 DIR + 1 POINT = 3.
    EXPECT_EQ(technique.lightTotal, 3);
    EXPECT_EQ(technique.lightCounts.Get("DIR"), 2);
    EXPECT_EQ(technique.lightCounts.Get("POINT"), 1);
    EXPECT_TRUE(compiled.SetTechniqueByName("Parallax"));
    // A name that is not among the loaded techniques is refused.
    EXPECT_FALSE(compiled.SetTechniqueByName("Bump"));

    // The source no longer compiles: the cache file (under an absolute folder) serves.
    folder.Write("Parallax_T.fx", "this is no effect");
    Effect cached;
    EXPECT_TRUE(cached.Load(Descriptor(source, 2, 1)));
    EXPECT_EQ(cached.GetTechniques().count, 1);
    // Loading from the cache does not rewrite the file: its bytes are those of the first compile.
    EXPECT_EQ(ReadFile(cacheFile), bytes);
    // Unless it must compile.
    Effect forced;
    // With alwaysCompile set, the broken source is compiled even though a good cache file exists,
    // so the load fails and the effect stays unloaded.
    EXPECT_FALSE(forced.Load(Descriptor(source, 2, 1, true, true)));
    EXPECT_FALSE(forced.IsLoaded());
}

TEST_F(EffectCacheTest, ADamagedCacheFileIsCompiledAndWrittenAgain)
{
    Effect first;
    ASSERT_TRUE(first.Load(Descriptor(source, 2, 1)));
    const std::string bytes = ReadFile(cacheFile);

    struct Case
    {
        const char* what;
        std::string damaged;
        bool alwaysCompile;
    };
    // Half the file, nothing, a wrong body after a plausible start, and ten bytes with compiling
    // forced; the source itself is still good in every case.
    const Case cases[] = {
        {"cut short", bytes.substr(0, bytes.size() / 2), false},
        {"empty", "", false},
        {"not an effect", "VFXO and then nothing sensible", false},
        {"cut short, always compiling", bytes.substr(0, 10), true},
    };
    for (const Case& c : cases)
    {
        folder.Write("Parallax_T/" + std::string(kTwoDirsOnePoint), c.damaged);
        Effect effect;
        // Each load succeeds by compiling the source and writes the cache file again, which must
        // then match the first compile byte for byte.
        EXPECT_TRUE(effect.Load(Descriptor(source, 2, 1, true, c.alwaysCompile))) << c.what;
        EXPECT_EQ(ReadFile(cacheFile), bytes) << c.what;
    }
    // No leftover .part file may remain in the cache folder after the rewrites.
    for (const auto& entry : fs::directory_iterator(folder / "Parallax_T"))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

TEST_F(EffectCacheTest, WritesNothingWhenSavingIsOff)
{
    Effect effect;
    // Saving is off, so no cache folder is created even though the effect compiles.
    EXPECT_TRUE(effect.Load(Descriptor(source, 0, 3, false)));
    EXPECT_FALSE(fs::exists(folder / "Parallax_T"));
}

TEST_F(EffectCacheTest, LoadsWhenTheCacheCannotBeWritten)
{
    // A plain file where the cache folder goes.
    folder.Write("Parallax_T", "in the way");
    Effect blocked;
    // The load succeeds from the source; the file standing where the cache folder belongs keeps
    // its text.
    EXPECT_TRUE(blocked.Load(Descriptor(source, 2, 1)));
    EXPECT_EQ(ReadFile(folder / "Parallax_T"), "in the way");

    // A folder where the cache file goes: nothing half-written is left behind.
    fs::remove(folder / "Parallax_T");
    // create_directories makes a folder at the cache file's own path, so the file cannot be
    // written there.
    fs::create_directories(cacheFile);
    Effect occupied;
    EXPECT_TRUE(occupied.Load(Descriptor(source, 2, 1)));
    EXPECT_TRUE(fs::is_directory(cacheFile));
    // The cache folder holds only that one entry: the failed write left nothing else beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "Parallax_T"), fs::directory_iterator()), 1);
}

TEST_F(EffectCacheTest, ASourceInTheCurrentFolderKeepsItsCacheBesideIt)
{
    const fs::path previous = fs::current_path();
    // Load runs with the working folder set to the temporary folder, which is put back before any
    // check so later tests keep their own.
    fs::current_path(folder.Path());
    Effect effect;
    const bool loaded = effect.Load(Descriptor("Parallax_T.fx", 0, 0));
    fs::current_path(previous);
    EXPECT_TRUE(loaded);
    // With a relative source the cache folder lands beside it in the working folder; with no
    // lights the name carries NUMDIR0NUMPOINT0.
    EXPECT_TRUE(fs::is_regular_file(folder / "Parallax_T/Parallax_T NUMDIR0NUMPOINT0TEXCOORDSPS_MODELps_1_1.fxo"));
}

TEST_F(EffectCacheTest, TechniquesCountTheirLightsInIntegerAnnotations)
{
    const std::string annotated = folder.Write("Annotated.fx", kAnnotatedEffect);
    Effect effect;
    // Descriptor adds light macros even with zero counts; the load still succeeds because one
    // technique links.
    ASSERT_TRUE(effect.Load(Descriptor(annotated, 0, 0)));
    // The technique that does not link is left out.
    ASSERT_EQ(effect.GetTechniqueNames().count, 1);
    EXPECT_STREQ(effect.GetTechniqueNames().first->key.Text(), "Counted");
    ASSERT_EQ(effect.GetTechniques().count, 1);
    const TechniqueInfo& technique = effect.GetTechniques().first->key;
    EXPECT_EQ(technique.passes, 2);
    // Only the integer annotations DIR = 2 and POINT = 0 count, giving a total of 2; the string,
    // float and bool annotations add nothing.
    EXPECT_EQ(technique.lightTotal, 2);
    // POINT = 0 makes no entry, so DIR is the only one.
    ASSERT_EQ(technique.CountEntries(), 1);
    EXPECT_STREQ(technique.lightCounts.first->key.Text(), "DIR");
    EXPECT_EQ(technique.lightCounts.first->value, 2);
}

TEST_F(EffectCacheTest, EffectsLoadAgainAfterAReset)
{
    Effect a, b;
    ASSERT_TRUE(a.Load(Descriptor(source, 1, 0)));
    ASSERT_TRUE(b.Load(Descriptor(source, 0, 1)));
    // Both effects come back loaded after the device is lost and reset, with their techniques
    // usable.
    ASSERT_TRUE(LoseAndReset());
    EXPECT_TRUE(a.IsLoaded());
    EXPECT_TRUE(b.IsLoaded());
    EXPECT_EQ(a.GetTechniques().count, 1);
    EXPECT_TRUE(a.SetTechniqueByName("Parallax"));

    // Neither the cache nor the source there: the restore fails and the effect stays unloaded,
    // through any number of resets, until the files are back.
    fs::remove_all(folder / "Parallax_T");
    fs::remove(source);
    EXPECT_FALSE(LoseAndReset());
    EXPECT_FALSE(a.IsLoaded());
    EXPECT_FALSE(a.SetTechniqueByName("Parallax"));
    // Invalidating an effect that is already unloaded still reports success.
    EXPECT_TRUE(a.Invalidate());
    // The restore keeps failing while the files are missing.
    EXPECT_FALSE(LoseAndReset());
    folder.Write("Parallax_T.fx", TestEffectSource());
    // Once the source is back the next reset restores both effects, from the source since the
    // cache folder was removed.
    EXPECT_TRUE(LoseAndReset());
    EXPECT_TRUE(a.IsLoaded());
    EXPECT_TRUE(b.IsLoaded());
}

// Without the offscreen device fixture there is no device, so loading even the checked-in effect
// fails.
TEST(EffectWithoutDeviceTest, DoesNotLoad)
{
    Effect effect;
    EffectDescriptor descriptor;
    descriptor.source = FileRef(VARNHOLM_TEST_EFFECT);
    EXPECT_FALSE(effect.Load(descriptor));
    EXPECT_FALSE(effect.IsLoaded());
}
