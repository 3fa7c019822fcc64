// The effect manager: shared effects, effect materials by name and level, and loading the
// parallax material's nine effects from source, from the cache and from a media archive.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EffectDeviceTest.h"
#include "FakeEffectMaterial.h"
#include "data/ArchiveTestImages.h"
#include "data/MediaArchive.h"
#include "render/EffectManager.h"
#include "render/EffectMaterial.h"
#include "render/EngineOptions.h"
#include "render/LightCombinations.h"
#include "render/ParallaxMaterial.h"
#include "render/RenderStats.h"

namespace fs = std::filesystem;

namespace
{

using StubMaterial = NamedStubMaterial;

// The nine cache files of the parallax material, named as the light combinations come.
const char* const kNineCacheFiles[] = {
    "Parallax_T NUMDIR0NUMPOINT0TEXCOORDSPS_MODELps_1_1.fxo",
    "Parallax_T DIR1NUMDIR1NUMPOINT0TEXCOORDSPS_MODELps_1_1.fxo",
    "Parallax_T DIR1DIR2NUMDIR2NUMPOINT0TEXCOORDSPS_MODELps_1_1.fxo",
    "Parallax_T DIR1DIR2DIR3NUMDIR3NUMPOINT0TEXCOORDSPS_MODELps_1_1.fxo",
    "Parallax_T NUMDIR0POINT1NUMPOINT1TEXCOORDSPS_MODELps_1_1.fxo",
    "Parallax_T DIR1NUMDIR1POINT2NUMPOINT1TEXCOORDSPS_MODELps_1_1.fxo",
    "Parallax_T DIR1DIR2NUMDIR2POINT3NUMPOINT1TEXCOORDSPS_MODELps_1_1.fxo",
    "Parallax_T DIR1NUMDIR1POINT2POINT3NUMPOINT2TEXCOORDSPS_MODELps_1_1.fxo",
    "Parallax_T NUMDIR0POINT1POINT2POINT3NUMPOINT3TEXCOORDSPS_MODELps_1_1.fxo",
};

// Engine options as a test sets them, put back afterwards.
class OptionsScope
{
public:
    // Copies the whole global options now and assigns the copy back on destruction, so every
    // option a test changes in between is undone, not only these two.
    OptionsScope(bool alwaysCompile, bool saveCompiled) : saved_(TheEngineOptions)
    {
        TheEngineOptions.alwaysCompileEffects = alwaysCompile;
        TheEngineOptions.saveCompiledEffects = saveCompiled;
    }
    ~OptionsScope() { TheEngineOptions = saved_; }

private:
    EngineOptions saved_;
};

// present receives whether the load-time table holds the effect load-time entry; value starts at
// -1 and is returned as GetChildValue leaves it.
int32_t LoadTime(bool& present)
{
    int32_t value = -1;
    present = RenderStats::Instance().Table(RenderStats::kLoadTimeTable).GetChildValue(StatEffectLoadTime, value);
    return value;
}

class EffectManagerTest : public EffectDeviceTest
{
protected:
    void SetUp() override
    {
        EffectDeviceTest::SetUp();
        // A Shaders subfolder on the manager's search path lets effects be requested by bare file
        // name such as Parallax_T.fx.
        shaders = folder.Path() / "Shaders";
        fs::create_directories(shaders);
        manager.GetSearchPath().Add(FileRef(shaders.string().c_str()));
    }

    void WriteEffect(const std::string& text) { folder.Write("Shaders/Parallax_T.fx", text); }

    // The material registered as Bump, looked up at level 200.
    EffectMaterial* Bump() { return manager.FindMaterial("Bump", 200); }

    fs::path shaders;
    EffectManager manager;
};

}  // namespace

TEST(EffectManagerVariantsTest, FindsTheNearestLevelFromTheFirstVariantsSide)
{
    EffectManager manager;
    // Two Bump variants at 100 and 130, registered in that order, and one Refl variant at 50.
    StubMaterial hundred(manager, "Bump", 100), hundredThirty(manager, "Bump", 130), fifty(manager, "Refl", 50);
    manager.RegisterVariants(&hundred);
    manager.RegisterVariants(&hundredThirty);
    manager.RegisterVariants(&fifty);
    struct Case
    {
        const char* name;
        int32_t level;
        EffectMaterial* expected;
    };
    const Case cases[] = {
        {"Bump", 200, &hundredThirty},  // climbs from 100 to 130
        {"Bump", 120, &hundred},        // 130 lies beyond 120
        {"Bump", 100, &hundred},
        {"Bump", 50, &hundred},         // the first variant's side: nothing below it
        {"Refl", 10, &fifty},
        {"Nobody", 100, nullptr},
        {"bump", 100, nullptr},         // names are case-sensitive
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager.FindMaterial(c.name, c.level), c.expected) << c.name << " " << c.level;

    // From above: the pick comes down towards the level and stops at it.
    StubMaterial high(manager, "Refr", 300), mid(manager, "Refr", 150), low(manager, "Refr", 90);
    manager.RegisterVariants(&high);
    manager.RegisterVariants(&mid);
    manager.RegisterVariants(&low);
    // Coming down from 300, 150 is the last variant not below 100; 90 would pass the requested
    // level.
    EXPECT_EQ(manager.FindMaterial("Refr", 100), &mid);
    EXPECT_EQ(manager.FindMaterial("Refr", 150), &mid);
    // 400 lies above every variant, so the pick stays at the first registered one, 300.
    EXPECT_EQ(manager.FindMaterial("Refr", 400), &high);
}

TEST(EffectManagerVariantsTest, WithoutADeviceTheParallaxMaterialIsDropped)
{
    EffectManager manager;
    // LoadMaterials returns true even when the parallax material is dropped for want of a device,
    // and the load time is still recorded.
    EXPECT_TRUE(manager.LoadMaterials());
    EXPECT_EQ(manager.FindMaterial("Bump", 200), nullptr);
    EXPECT_EQ(manager.FindMaterial("Parallax", 100), nullptr);
    bool present = false;
    LoadTime(present);
    EXPECT_TRUE(present);
}

TEST_F(EffectManagerTest, ASecondRequestSharesTheEffect)
{
    WriteEffect(TestEffectSource());
    EffectDescriptor descriptor;
    descriptor.source = FileRef("Parallax_T.fx");
    SharedPtr<Effect> first = manager.GetEffect(descriptor);
    ASSERT_TRUE(first);
    descriptor.alwaysCompile = true;
    descriptor.saveCompiled = true;
    // Different compile and save flags still return the same shared effect, so the manager keeps a
    // single one.
    EXPECT_EQ(manager.GetEffect(descriptor), first);
    EXPECT_EQ(manager.GetEffectCount(), 1);
    descriptor.source = FileRef("Missing.fx");
    // A source that is not on the search path gives a null pointer.
    EXPECT_FALSE(manager.GetEffect(descriptor));
}

TEST_F(EffectManagerTest, TheFirstLoadWritesTheNineCompiledEffects)
{
    // Compile only when needed, and save compiled effects.
    OptionsScope options(false, true);
    WriteEffect(TestEffectSource());
    ASSERT_TRUE(manager.LoadMaterials());
    auto* bump = static_cast<ParallaxMaterial*>(Bump());
    ASSERT_NE(bump, nullptr);
    EXPECT_EQ(manager.FindMaterial("Parallax", 100), bump);
    // Parallax at 100 and at 200 both resolve to the same material as Bump.
    EXPECT_EQ(manager.FindMaterial("Parallax", 200), bump);
    EXPECT_EQ(bump->GetEffectSlots().Count(), 9);
    EXPECT_EQ(bump->GetTechniques().count, 9);
    // One slot, technique and shared effect for each of the nine light combinations in
    // kNineCacheFiles.
    EXPECT_EQ(manager.GetEffectCount(), 9);
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(shaders / "Parallax_T"))
        written.push_back(entry.path().filename().string());
    // Directory order is unspecified, so both lists are sorted before they are compared.
    std::sort(written.begin(), written.end());
    std::vector<std::string> expected(std::begin(kNineCacheFiles), std::end(kNineCacheFiles));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);
}

TEST_F(EffectManagerTest, CompiledEffectsWithoutTheirSourceAreNotLoaded)
{
    {
        OptionsScope options(false, true);
        WriteEffect(TestEffectSource());
        EffectManager first;
        first.GetSearchPath().Add(FileRef(shaders.string().c_str()));
        ASSERT_TRUE(first.LoadMaterials());
    }
    fs::remove(shaders / "Parallax_T.fx");
    // Cleared so the check below proves this load records a load time of its own.
    RenderStats::Instance().Table(RenderStats::kLoadTimeTable).Clear();
    // Cache files alone do not load: with the source gone the material is dropped, yet
    // LoadMaterials still returns true.
    EXPECT_TRUE(manager.LoadMaterials());
    EXPECT_EQ(Bump(), nullptr);
    EXPECT_EQ(manager.GetEffectCount(), 0);
    bool present = false;
    EXPECT_GE(LoadTime(present), 0);
    EXPECT_TRUE(present);
}

TEST_F(EffectManagerTest, EffectsInTheMediaArchiveLoadWithoutCompiling)
{
    // Compile the nine once, beside a source on disk.
    {
        OptionsScope options(false, true);
        WriteEffect(TestEffectSource());
        EffectManager first;
        first.GetSearchPath().Add(FileRef(shaders.string().c_str()));
        ASSERT_TRUE(first.LoadMaterials());
        ASSERT_NE(first.FindMaterial("Bump", 200), nullptr);
    }
    // The archive holds them with a source that would not compile; nothing is on disk.
    std::vector<std::pair<std::string, std::string>> members{{"Media/Shaders/Parallax_T.fx", "no effect here"}};
    for (const char* name : kNineCacheFiles)
        members.push_back({std::string("Media/Shaders/Parallax_T/") + name,
                           ReadFile((shaders / "Parallax_T" / name).string())});
    // Nothing remains on disk, so every file has to come from the archive.
    fs::remove_all(shaders);
    const std::vector<uint8_t> image = archive_test::MakeArchive(members);
    MediaArchive archive;
    FileRef imageRef;
    // The archive is read from the image in memory.
    imageRef.kinds = FileRef::KindMemory;
    imageRef.block = {image.data(), static_cast<int32_t>(image.size())};
    ASSERT_TRUE(archive.Load(imageRef));

    // As the saver adds its shader folder: on disk or in the archive.
    FileRef media("Media/Shaders");
    media.kinds = FileRef::KindDisk | FileRef::KindArchive;
    media.provider = &archive;
    EffectManager fromArchive;
    fromArchive.GetSearchPath().Add(media);
    OptionsScope options(false, true);
    const fs::path previous = fs::current_path();
    // The working folder is the temporary folder, which has no Media folder, so the relative path
    // resolves in the archive.
    fs::current_path(folder.Path());
    EXPECT_TRUE(fromArchive.LoadMaterials());
    fs::current_path(previous);
    EXPECT_NE(fromArchive.FindMaterial("Bump", 200), nullptr);
    EXPECT_EQ(fromArchive.GetEffectCount(), 9);
}

TEST_F(EffectManagerTest, AMaterialWhoseTechniquesDoNotLinkIsDroppedWithItsEffects)
{
    std::string broken = TestEffectSource();
    // A line the checked-in effect must contain; replacing it with an undefined name makes the
    // pixel code fail so the techniques do not link.
    const std::string body = "return vec4(texture(DiffuseSampler, uv).rgb * light, 1.0);";
    const size_t at = broken.find(body);
    // Fails outright if the checked-in effect no longer contains the line, rather than passing for
    // the wrong reason.
    ASSERT_NE(at, std::string::npos);
    broken.replace(at, body.size(), "return undefinedColour;");
    WriteEffect(broken);
    EXPECT_TRUE(manager.LoadMaterials());
    EXPECT_EQ(Bump(), nullptr);
    // The dropped material's effects are released from the manager too.
    EXPECT_EQ(manager.GetEffectCount(), 0);
    // Nothing left points at the dropped material's pool.
    EXPECT_TRUE(LoseAndReset());
}
