// Light combinations, the macros and cache names they give, and the orders of effect
// descriptors and techniques: pure logic, no device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/EffectCache.h"
#include "render/EffectDescriptor.h"
#include "render/LightCombinations.h"
#include "render/TechniqueInfo.h"

namespace
{

using Counts = std::vector<int32_t>;

// Collects every combination NextLightCombination visits, starting with the starts themselves, in
// the order it produces them; the budget and maxima are passed through unchanged.
std::vector<Counts> Enumerate(Counts starts, const Counts& maxima, int32_t budget)
{
    std::vector<Counts> out;
    Counts counts = starts;
    // A do-while records the starting counts before the first advance, so one type with a maximum
    // of 2 yields {0}, {1}, {2} rather than losing {0}.
    do
        out.push_back(counts);
    // NextLightCombination rewrites counts in place and returns false when no combination is left,
    // while starts.data() keeps pointing at the unchanged starting values.
    while (NextLightCombination(counts.data(), starts.data(), maxima.data(), static_cast<int32_t>(counts.size()),
                                budget));
    return out;
}

// Builds a macro array in the list's order. Each pair becomes one entry, so an empty list gives an
// empty array.
Array<MacroDefinition> Macros(std::initializer_list<std::pair<const char*, const char*>> list)
{
    Array<MacroDefinition> macros;
    for (const auto& [name, definition] : list)
        macros.GetOrGrow(macros.Count()) = MacroDefinition{name, definition};
    return macros;
}

// Renders each macro as name=definition plus a blank, so even the last entry leaves a trailing
// space, which every expected string below includes.
std::string Joined(const Array<MacroDefinition>& macros)
{
    std::string out;
    for (const MacroDefinition& macro : macros)
        out += std::string(macro.name.Text()) + "=" + macro.definition.Text() + " ";
    return out;
}

// A light type allowing three lights, with no per-light or shared attributes, so the macros it
// yields carry no texture coordinates.
LightTypeSpec UpToThree()
{
    LightTypeSpec lightType;
    lightType.maximumCount = 3;
    return lightType;
}

// DIR is inserted before POINT. The count arrays below are indexed in that order, and the expected
// macros list DIR's before POINT's.
LightTypeTable DirAndPoint()
{
    LightTypeTable types;
    types.Insert("DIR", UpToThree());
    types.Insert("POINT", UpToThree());
    return types;
}

}  // namespace

TEST(LightCombinationTest, EnumeratesTheCombinationsWithinTheBudget)
{
    struct Case
    {
        Counts starts, maxima;
        int32_t budget;
        std::vector<Counts> expected;
    };
    // In the first case the first type's count varies fastest: {0,0} to {3,0}, then {0,1}. {2,2}
    // and {3,1} would total 4, over the budget of 3. In the last case {2,2} is missing for the
    // same reason, leaving totals 2, 3 and 3.
    const Case cases[] = {
        // Two types of up to three lights, three in all: nine combinations, never (0, 2).
        {{0, 0},
         {3, 3},
         3,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}, {0, 3}}},
        // One type, at most two.
        {{0}, {2}, 2, {{0}, {1}, {2}}},
        // Non-zero starts: the first type stays at its start (its maximum), the second counts up.
        {{1, 0}, {1, 2}, 3, {{1, 0}, {1, 1}, {1, 2}}},
        {{1, 1}, {2, 2}, 3, {{1, 1}, {2, 1}, {1, 2}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Enumerate(c.starts, c.maxima, c.budget), c.expected) << "budget " << c.budget;
}

TEST(LightCombinationTest, MacrosNameEachLightBySlotAndCountEachType)
{
    const LightTypeTable types = DirAndPoint();
    struct Case
    {
        Counts counts;
        const char* expected;
    };
    const Case cases[] = {
        {{0, 0}, "NUMDIR=0 NUMPOINT=0 TEXCOORDS= PS_MODEL=ps_1_1 "},
        {{2, 1}, "DIR1= DIR2= NUMDIR=2 POINT3= NUMPOINT=1 TEXCOORDS= PS_MODEL=ps_1_1 "},
        {{0, 3}, "NUMDIR=0 POINT1= POINT2= POINT3= NUMPOINT=3 TEXCOORDS= PS_MODEL=ps_1_1 "},
    };
    for (const Case& c : cases)
    {
        Array<MacroDefinition> macros = Macros({{"BASE", "1"}});
        // The counts are read in table order. First texture coordinate 0 and shader budget 11 keep
        // the model at ps_1_1 here.
        AppendLightMacros(macros, types, c.counts.data(), 0, 11);
        // The BASE macro that was already present stays first, because the light macros are only
        // appended.
        EXPECT_EQ(Joined(macros), std::string("BASE=1 ") + c.expected);
    }
}

TEST(LightCombinationTest, AttributesTakeTextureCoordinatesAndRaiseTheShaderModel)
{
    LightTypeTable types;
    LightTypeSpec point = UpToThree();
    // A per-light attribute is named once for each light, with the light's number appended:
    // LightVec1, LightVec2.
    point.perLightAttributes.GetOrGrow(0) = "LightVec";
    // A shared attribute appears once whatever the light count: HalfVec, unnumbered.
    point.sharedAttributes.GetOrGrow(0) = "HalfVec";
    types.Insert("POINT", point);

    const int32_t two[] = {2};
    Array<MacroDefinition> macros;
    // Starting at coordinate 1 with two lights, the first light's attribute takes TEXCOORD1, the
    // shared one TEXCOORD2 and the second light's TEXCOORD3, as the expected TEXCOORDS value
    // shows.
    AppendLightMacros(macros, types, two, 1, 11);
    EXPECT_EQ(Joined(macros), "POINT1= POINT2= NUMPOINT=2 "
                              "TEXCOORDS=LightVec1:TEXCOORD1;HalfVec:TEXCOORD2;LightVec2:TEXCOORD3; "
                              "PS_MODEL=ps_1_1 ");

    // The model follows the coordinates used and the material's shader budget alone.
    struct Case
    {
        int32_t firstTexCoord, shaderBudget;
        const char* model;
    };
    // Pairs of first coordinate and shader budget against the model: (1,11) ps_1_1, (2,11) ps_1_4,
    // (1,14) ps_1_4, (4,11) ps_2_0, (1,20) ps_2_0, and (1,21) an empty model.
    const Case cases[] = {{1, 11, "ps_1_1"}, {2, 11, "ps_1_4"}, {1, 14, "ps_1_4"}, {4, 11, "ps_2_0"},
                          {1, 20, "ps_2_0"}, {1, 21, ""}};
    for (const Case& c : cases)
    {
        Array<MacroDefinition> out;
        AppendLightMacros(out, types, two, c.firstTexCoord, c.shaderBudget);
        // PS_MODEL is the last macro appended, so its definition is read from the final entry.
        EXPECT_STREQ(out[out.Count() - 1].definition.Text(), c.model)
            << c.firstTexCoord << " " << c.shaderBudget;
    }
}

TEST(EffectCacheNameTest, NamesTheCompiledFileAfterTheSourceAndItsMacros)
{
    // The same list the {2,1} case produced, so the cache names below spell out those macros.
    const Array<MacroDefinition> macros =
        Macros({{"DIR1", ""}, {"DIR2", ""}, {"NUMDIR", "2"}, {"POINT3", ""}, {"NUMPOINT", "1"}, {"TEXCOORDS", ""},
                {"PS_MODEL", "ps_1_1"}});
    struct Case
    {
        const char* source;
        const char* cache;
    };
    // The cache path is the source's folder, then a folder named after the source stem, then the
    // stem, a blank, each name and definition run together without separators, and .fxo.
    // Media/Shaders/Parallax_T.fx thus becomes Media/Shaders/Parallax_T/Parallax_T
    // DIR1DIR2NUMDIR2...ps_1_1.fxo.
    const Case cases[] = {
        {"Media/Shaders/Parallax_T.fx",
         "Media/Shaders/Parallax_T/Parallax_T DIR1DIR2NUMDIR2POINT3NUMPOINT1TEXCOORDSPS_MODELps_1_1.fxo"},
        // A source in the current folder keeps its cache folder relative, not at the root.
        {"Parallax_T.fx", "Parallax_T/Parallax_T DIR1DIR2NUMDIR2POINT3NUMPOINT1TEXCOORDSPS_MODELps_1_1.fxo"},
        {"/tmp/fx/Parallax_T.fx",
         "/tmp/fx/Parallax_T/Parallax_T DIR1DIR2NUMDIR2POINT3NUMPOINT1TEXCOORDSPS_MODELps_1_1.fxo"},
        {"/Parallax_T.fx", "/Parallax_T/Parallax_T DIR1DIR2NUMDIR2POINT3NUMPOINT1TEXCOORDSPS_MODELps_1_1.fxo"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(EffectCacheRef(FileRef(c.source), macros).path.Text(), c.cache);

    // Every ":" of a texture-coordinate list becomes a blank.
    EXPECT_STREQ(EffectCacheFileName("a/Bump.fx", Macros({{"TEXCOORDS", "L1:TEXCOORD0;"}})).Text(),
                 "Bump TEXCOORDSL1 TEXCOORD0;.fxo");
}

TEST(EffectCacheNameTest, ArchiveSourcesAreAlsoLookedForOnDisk)
{
    FileRef source("Media/Shaders/Parallax_T.fx");
    // The source is marked as found only in an archive.
    source.kinds = FileRef::KindArchive;
    const FileRef cache = EffectCacheRef(source, Macros({}));
    // The cache reference adds disk lookup to the archive kind instead of replacing it.
    EXPECT_EQ(cache.kinds, FileRef::KindDisk | FileRef::KindArchive);
    // An empty macro list still leaves the blank after the stem.
    EXPECT_STREQ(cache.path.Text(), "Media/Shaders/Parallax_T/Parallax_T .fxo");
}

TEST(EffectDescriptorOrderTest, OrdersBySourceThenMacros)
{
    // Only the source and macros are set, so every other descriptor field keeps its default.
    auto descriptor = [](const char* source, Array<MacroDefinition> macros)
    {
        EffectDescriptor d;
        d.source = FileRef(source);
        d.macros = macros;
        return d;
    };
    // Sources a.fx and A.fx differ only in letter case. small has one macro and large two, so
    // small sorts first in either argument order.
    const EffectDescriptor small = descriptor("a.fx", Macros({{"DIR1", ""}}));
    const EffectDescriptor large = descriptor("A.fx", Macros({{"DIR1", ""}, {"NUMDIR", "1"}}));
    // b.fx sorts after both others on its source alone, even though its macro list is shorter.
    const EffectDescriptor other = descriptor("b.fx", Macros({}));
    struct Case
    {
        // References into the descriptors above, which outlive the cases array.
        const EffectDescriptor& a;
        const EffectDescriptor& b;
        int sign;
    };
    // Sources equal but for letter case are ordered by their macros, whatever way round: one
    // order throughout, so a map keyed by descriptors stays sound.
    const Case cases[] = {
        {small, large, -1}, {large, small, 1}, {small, other, -1}, {large, other, -1}, {other, small, 1},
    };
    for (const Case& c : cases)
    {
        const int result = EffectDescriptorOrder::Compare(c.a, c.b);
        // Maps any result to -1, 0 or 1, so only the sign of Compare is checked, not its
        // magnitude.
        EXPECT_EQ((result > 0) - (result < 0), c.sign)
            << c.a.source.path.Text() << " " << c.b.source.path.Text();
    }

    // The flags and the pool holder take no part.
    EffectDescriptor flagged = small;
    flagged.alwaysCompile = true;
    flagged.saveCompiled = true;
    // Any non-null value differing from small's holder suffices to show the holder is ignored.
    flagged.poolHolder = reinterpret_cast<EffectPoolHolder*>(&flagged);
    EXPECT_EQ(EffectDescriptorOrder::Compare(small, flagged), 0);

    // Macro lists: fewer first, then names, then definitions.
    EXPECT_LT(CompareMacroLists(Macros({{"Z", ""}}), Macros({{"A", ""}, {"B", ""}})), 0);
    // Names decide before definitions: A before B, though 9 is greater than 1.
    EXPECT_LT(CompareMacroLists(Macros({{"A", "9"}}), Macros({{"B", "1"}})), 0);
    // Definitions compare as text, not numbers: "2" sorts after "10" because '2' follows '1'.
    EXPECT_GT(CompareMacroLists(Macros({{"A", "2"}}), Macros({{"A", "10"}})), 0);
}

TEST(TechniqueOrderTest, OrdersByLightsThenNameThenEffect)
{
    // The total starts at extraTotal and adds each count, so extraTotal lets a total match another
    // technique's while the number of entries differs.
    auto technique = [](const char* name, std::initializer_list<std::pair<const char*, int32_t>> counts,
                        int32_t extraTotal = 0, Effect* effect = nullptr)
    {
        TechniqueInfo info(effect, name);
        info.lightTotal = extraTotal;
        for (const auto& [type, count] : counts)
        {
            info.lightCounts.Insert(type, count);
            info.lightTotal += count;
        }
        return info;
    };
    // Two distinct non-null effects with first below second, used only as values to order by.
    Effect* first = reinterpret_cast<Effect*>(0x1000);
    Effect* second = reinterpret_cast<Effect*>(0x2000);
    struct Case
    {
        TechniqueInfo a, b;
        int sign;
    };
    // Total first (1 before 2); then type names (DIR before POINT); then values (DIR 1 before DIR
    // 2). Equal totals of 3 with fewer entries sort first. "a" before "B" shows names compare
    // without case, since 'B' precedes 'a' in ASCII; Parallax equals PARALLAX; an empty name
    // equals any name; second sorts after first; a null effect equals any effect.
    const Case cases[] = {
        {technique("T", {{"POINT", 1}}), technique("T", {{"DIR", 2}}), -1},             // total first
        {technique("T", {{"DIR", 1}}), technique("T", {{"POINT", 1}}), -1},             // then names
        {technique("T", {{"DIR", 1}, {"POINT", 2}}), technique("T", {{"DIR", 2}, {"POINT", 1}}), -1},  // values
        {technique("T", {{"DIR", 2}}, 1), technique("T", {{"DIR", 2}, {"POINT", 1}}), -1},  // entry count
        {technique("a", {{"DIR", 1}}), technique("B", {{"DIR", 1}}), -1},                // names, any case
        {technique("Parallax", {{"DIR", 1}}), technique("PARALLAX", {{"DIR", 1}}), 0},
        {technique("", {{"DIR", 1}}), technique("Z", {{"DIR", 1}}), 0},                   // empty name: lights only
        {technique("T", {{"DIR", 1}}, 0, second), technique("T", {{"DIR", 1}}, 0, first), 1},
        {technique("T", {{"DIR", 1}}, 0, nullptr), technique("T", {{"DIR", 1}}, 0, first), 0},
    };
    for (const Case& c : cases)
    {
        const int result = TechniqueOrder::Compare(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a.name.Text() << " / " << c.b.name.Text();
    }

    // Counts are kept by name, so the order the lights were counted in never matters.
    TechniqueInfo pointThenDir(nullptr, "T");
    pointThenDir.lightCounts.Insert("POINT", 1);
    pointThenDir.lightCounts.Insert("DIR", 1);
    pointThenDir.lightTotal = 2;
    // Equal, because the counts are kept by type name rather than by insertion order.
    EXPECT_EQ(TechniqueOrder::Compare(pointThenDir, technique("T", {{"DIR", 1}, {"POINT", 1}})), 0);
}

TEST(TechniqueOrderTest, TakesOneMoreLightOfAType)
{
    TechniqueInfo dirAndPoint(nullptr, "Parallax");
    dirAndPoint.lightCounts.Insert("DIR", 1);
    dirAndPoint.lightCounts.Insert("POINT", 1);
    dirAndPoint.lightTotal = 2;
    TechniqueInfo oneDir(nullptr, "Parallax");
    oneDir.lightCounts.Insert("DIR", 1);
    oneDir.lightTotal = 1;
    TechniqueInfo onePoint(nullptr, "Parallax");
    onePoint.lightCounts.Insert("POINT", 1);
    onePoint.lightTotal = 1;

    // With no base, oneDir holds exactly one DIR and nothing else, so it takes one more DIR; it
    // holds no POINT, so not one more POINT.
    EXPECT_TRUE(oneDir.TakesOneMore(nullptr, "DIR", "Parallax"));
    EXPECT_FALSE(oneDir.TakesOneMore(nullptr, "POINT", "Parallax"));
    // dirAndPoint is oneDir plus one POINT. The empty name matches Parallax.
    EXPECT_TRUE(dirAndPoint.TakesOneMore(&oneDir, "POINT", ""));
    // Against onePoint the extra light is a DIR, and the name matches without regard to case.
    EXPECT_TRUE(dirAndPoint.TakesOneMore(&onePoint, "DIR", "parallax"));
    // Both hold one POINT, so POINT is not the extra light.
    EXPECT_FALSE(dirAndPoint.TakesOneMore(&onePoint, "POINT", "Parallax"));
    // The lights fit, but Bump does not match Parallax.
    EXPECT_FALSE(dirAndPoint.TakesOneMore(&oneDir, "POINT", "Bump"));
    // A technique compared with itself has no extra light.
    EXPECT_FALSE(dirAndPoint.TakesOneMore(&dirAndPoint, "DIR", "Parallax"));
}
