#include "EffectCompile.h"
#include "EffectPermutations.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

using namespace varnholm::effects;

namespace
{

const std::vector<LightType> kParallaxLights = {{"DIR", 0, 3}, {"POINT", 0, 3}};

std::string ReadText(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CompileEffectsTest, ParallaxLightsGiveTheNineSetsInTheEnginesOrder)
{
    const std::vector<std::string> expected = {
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
    std::vector<std::string> names;
    for (const MacroSet& macros : LightPermutations(kParallaxLights, 3, 11))
        names.push_back(CompiledEffectName("Parallax_T", macros));
    EXPECT_EQ(names, expected);

    // Each set defines the slot macros empty and the counts as numbers.
    const MacroSet mixed = LightPermutations(kParallaxLights, 3, 11)[7];
    EXPECT_EQ(mixed, (MacroSet{{"DIR1", ""},
                               {"NUMDIR", "1"},
                               {"POINT2", ""},
                               {"POINT3", ""},
                               {"NUMPOINT", "2"},
                               {"TEXCOORDS", ""},
                               {"PS_MODEL", "ps_1_1"}}));
}

TEST(CompileEffectsTest, CombinationsRespectStartCountsBudgetAndShaderModel)
{
    struct Case
    {
        std::vector<LightType> types;
        int budget;
        int shaderBudget;
        std::vector<std::vector<int>> counts;  // NUM<type> of each set, in order
        std::string model;
    };
    const Case cases[] = {
        {{{"DIR", 0, 2}}, 2, 11, {{0}, {1}, {2}}, "ps_1_1"},
        // A type's start count is taken off its maximum twice, as the engine does.
        {{{"DIR", 1, 3}, {"POINT", 0, 1}}, 3, 14, {{1, 0}, {1, 1}}, "ps_1_4"},
        {{{"SPOT", 0, 1}}, 1, 20, {{0}, {1}}, "ps_2_0"},
        {{{"SPOT", 0, 1}}, 1, 30, {{0}, {1}}, ""},
    };
    for (const Case& c : cases)
    {
        std::vector<std::vector<int>> counts;
        for (const MacroSet& macros : LightPermutations(c.types, c.budget, c.shaderBudget))
        {
            std::vector<int> set;
            for (const Macro& macro : macros)
            {
                if (macro.name.rfind("NUM", 0) == 0)
                    set.push_back(std::stoi(macro.definition));
                if (macro.name == "PS_MODEL")
                {
                    EXPECT_EQ(macro.definition, c.model);
                }
            }
            counts.push_back(set);
        }
        EXPECT_EQ(counts, c.counts) << c.types.front().name << " budget " << c.budget;
    }
}

TEST(CompileEffectsTest, CompiledNamesTurnColonsIntoBlanks)
{
    EXPECT_EQ(CompiledEffectName("Glow", {{"DIR1", ""}, {"TEXCOORDS", "Light1:TEXCOORD2;"}}),
              "Glow DIR1TEXCOORDSLight1 TEXCOORD2;.fxo");
}

TEST(CompileEffectsTest, TheParallaxEffectCompilesWithEverySet)
{
    const std::string source = ReadText(VARNHOLM_PARALLAX_EFFECT);
    ASSERT_FALSE(source.empty());
    for (const MacroSet& macros : LightPermutations(kParallaxLights, 3, 11))
    {
        std::vector<uint8_t> compiled;
        std::string error;
        EXPECT_TRUE(CompileEffect(source, "Parallax_T.fx", macros, compiled, error))
            << CompiledEffectName("Parallax_T", macros) << ": " << error;
        EXPECT_EQ(std::string(compiled.begin(), compiled.begin() + std::min<size_t>(4, compiled.size())), "VFXO");
    }
}

TEST(CompileEffectsTest, ErrorsNameTheSourceFileAndLine)
{
    std::vector<uint8_t> compiled = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(CompileEffect("shared float A;\nshared float4 = 1;\n", "Broken.fx", {}, compiled, error));
    EXPECT_EQ(error.rfind("Broken.fx(2)", 0), 0u) << error;
    EXPECT_FALSE(CompileEffect("#error four lights\n", "Limit.fx", {{"NUMDIR", "4"}}, compiled, error));
    EXPECT_NE(error.find("four lights"), std::string::npos) << error;
}

}  // namespace
