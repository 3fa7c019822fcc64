/*
 * Checks the effect tool: the nine macro sets ParallaxEffectSets builds and their output names and
 * order, that the parallax source compiles under each set into output starting with VFXO, and that
 * a failed compile leaves no output and gives an error led by file and line.
 */
#include "EffectCompile.h"
#include "EffectSets.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

using namespace varnholm::effects;

namespace
{

std::string ReadText(const char* path)
{
    // A file that cannot be opened yields an empty string, which the compile test rejects before
    // compiling.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CompileEffectsTest, TheParallaxMaterialGetsNineSetsInTheEnginesOrder)
{
    // The order is fixed, so a set added, dropped or reordered fails this test.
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
    for (const EffectSet& set : ParallaxEffectSets("Parallax_T.fx"))
        names.push_back(set.fileName);
    EXPECT_EQ(names, expected);
}

TEST(CompileEffectsTest, TheParallaxEffectCompilesWithEverySet)
{
    const std::string source = ReadText(VARNHOLM_PARALLAX_EFFECT);
    ASSERT_FALSE(source.empty());
    for (const EffectSet& set : ParallaxEffectSets("Parallax_T.fx"))
    {
        std::vector<uint8_t> compiled;
        std::string error;
        EXPECT_TRUE(CompileEffect(source, "Parallax_T.fx", set.macros, compiled, error))
            << set.fileName << ": " << error;
        // At most the first four bytes are compared; std::min keeps the range inside output
        // shorter than that.
        EXPECT_EQ(std::string(compiled.begin(), compiled.begin() + std::min<size_t>(4, compiled.size())), "VFXO");
    }
}

TEST(CompileEffectsTest, ErrorsNameTheSourceFileAndLine)
{
    std::vector<uint8_t> compiled;
    std::string error;
    EXPECT_FALSE(CompileEffect("shared float A;\nshared float4 = 1;\n", "Broken.fx", Array<MacroDefinition>(), compiled,
                               error));
    // rfind with position 0 only matches at the start, so the message has to begin with the file
    // and line.
    EXPECT_EQ(error.rfind("Broken.fx(2)", 0), 0u) << error;
    Array<MacroDefinition> four;
    // Four directional lights exceed the effect's limit of three.
    four.GetOrGrow(0) = {"NUMDIR", "4"};
    EXPECT_FALSE(CompileEffect(ReadText(VARNHOLM_PARALLAX_EFFECT), "Parallax_T.fx", four, compiled, error));
    EXPECT_NE(error.find("at most three lights"), std::string::npos) << error;
    EXPECT_TRUE(compiled.empty());
}

}  // namespace
