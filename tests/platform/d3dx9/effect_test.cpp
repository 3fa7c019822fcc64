// The effect compiler's CPU half: preprocessor, parser and the .fxo container.

#include "platform/d3dx9/effect_model.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace varnholm::d3dx9;

namespace
{

// The non-empty lines of the preprocessed text, trimmed, joined by "|".
std::string Flat(const std::string& text)
{
    // Each line is trimmed of spaces and tabs at both ends, and lines holding nothing else are
    // dropped. So "  a  \n\n b" becomes "a|b", and expected strings need not count the blank lines
    // that directives and comments leave behind.
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line))
    {
        size_t begin = line.find_first_not_of(" \t");
        if (begin == std::string::npos)
            continue;
        size_t end = line.find_last_not_of(" \t");
        // The "|" goes only between kept lines, so text with one non-blank line comes back with no
        // separator at all.
        out += (out.empty() ? "" : "|") + line.substr(begin, end - begin + 1);
    }
    return out;
}

// Both outcomes come back as one string: the flattened text, or "error N: message" when Preprocess
// fails. One EXPECT_EQ can then check either.
std::string PreprocessFlat(const std::string& source, const std::vector<MacroDefinition>& macros = {})
{
    EffectError error;
    auto text = Preprocess(source, macros, &error);
    if (!text)
        return "error " + std::to_string(error.line) + ": " + error.message;
    return Flat(*text);
}

// The whole file is read in binary mode. A file that cannot be opened gives an empty string, which
// the sample test asserts against.
std::string ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(EffectPreprocessor, MacrosConditionalsAndExpressions)
{
    // The cases show several rules. Only whole identifiers are replaced (A2 stays). Mutually
    // recursive macros stop after one round. An undefined name in #if counts as 0. A leading 0
    // makes a number octal. A false branch skips nested directives, even #error. Comments become
    // line breaks. A backslash joins lines. String contents and numeric suffixes are never
    // expanded.
    struct Case
    {
        const char* source;
        std::vector<MacroDefinition> macros;
        const char* expected;
    } cases[] = {
        {"#define A 3\nx = A;", {}, "x = 3;"},
        {"#define A 3\nx = A + A2;", {}, "x = 3 + A2;"},
        {"y = N;", {{"N", "2"}}, "y = 2;"},
        {"#define EMPTY\na EMPTY b", {}, "a  b"},
        {"a E b", {{"E", ""}}, "a  b"},
        {"#define A B\n#define B A\nA B", {}, "A B"},  // no endless recursion
        {"#define X 1\n#undef X\n#ifdef X\nyes\n#else\nno\n#endif", {}, "no"},
        {"#if defined(D) && !defined E\nboth\n#endif", {{"D", ""}}, "both"},
        {"#if NUMDIR + NUMPOINT > 3\nmany\n#elif NUMDIR == 2\ntwo\n#else\nother\n#endif",
         {{"NUMDIR", "2"}, {"NUMPOINT", "1"}},
         "two"},
        {"#if (1 << 4) - 0x10 || 7 % 4 != 3\nbad\n#else\ngood\n#endif", {}, "good"},
        {"#if UNDEFINED_NAME\nbad\n#endif\nend", {}, "end"},
        {"#if -1 < 0 ? 010 == 8 : 0\nyes\n#endif", {}, "yes"},
        {"#if 0\n#if 1\ninner\n#endif\n#error never\n#else\nouter\n#endif", {}, "outer"},
        {"#if 1\na\n#elif 1/0\nb\n#endif", {}, "a"},  // an elif after a taken branch is not evaluated
        {"a /* comment\nacross */ b // tail\nc", {}, "a|b|c"},
        {"#define LONG 1 + \\\n 2\nLONG", {}, "1 +  2"},
        {"s = \"A // not a comment\";", {{"A", "x"}}, "s = \"A // not a comment\";"},
        {"v = 2u + 1.5f;", {{"u", "bad"}, {"f", "bad"}}, "v = 2u + 1.5f;"},
    };
    // The source is streamed after each failure so the failing case can be found.
    for (const Case& c : cases)
        EXPECT_EQ(PreprocessFlat(c.source, c.macros), c.expected) << c.source;
}

TEST(EffectPreprocessor, LinesStayInPlace)
{
    auto text = Preprocess("#define A 1\n/* two\nlines */\n#if A\nhere\n#endif\n", {}, nullptr);
    ASSERT_TRUE(text);
    std::istringstream in(*text);
    std::string line;
    int number = 0;
    // The loop counts lines up to and including the first one that holds "here".
    while (std::getline(in, line))
    {
        ++number;
        if (line.find("here") != std::string::npos)
            break;
    }
    EXPECT_EQ(number, 5);
}

TEST(EffectPreprocessor, ErrorsNameTheLine)
{
    struct Case
    {
        const char* source;
        uint32_t line;
        const char* reason;
    } cases[] = {
        {"a\n#if 1\nb", 2, "#if without #endif"},
        {"#endif", 1, "#endif without #if"},
        {"#if 1\n#else\n#else\n#endif", 3, "after #else"},
        {"\n\n#include \"x.fx\"", 3, "#include is not supported"},
        {"#define F(x) x", 1, "function-like"},
        {"\n#frobnicate", 2, "unknown directive"},
        {"#if 1 +\n#endif", 1, "expression expected"},
        {"#if (1\n#endif", 1, "missing ')'"},
        {"#if 4 / 0\n#endif", 1, "division by zero"},
        {"#if 1 << 99\n#endif", 1, "shift count"},
        {"#if defined\n#endif", 1, "'defined' needs a macro name"},
        {"#ifdef\n#endif", 1, "needs a macro name"},
        {"#error stop here", 1, "#error stop here"},
        {"a\n/* open", 2, "unterminated comment"},
        {"#if 09\n#endif", 1, "invalid digit"},
    };
    // Only a substring of the message is checked, while the line must match exactly. For unclosed
    // constructs it is the line where the #if or comment opened.
    for (const Case& c : cases)
    {
        EffectError error;
        EXPECT_FALSE(Preprocess(c.source, {}, &error)) << c.source;
        EXPECT_EQ(error.line, c.line) << c.source;
        EXPECT_NE(error.message.find(c.reason), std::string::npos) << c.source << " -> " << error.message;
    }
    // The bad name comes from the macro list, not the source, so there is no source line to blame
    // and the error line is 0.
    EffectError error;
    EXPECT_FALSE(Preprocess("x", {{"1BAD", "2"}}, &error));
    EXPECT_EQ(error.line, 0u);
    // Text formats an error as "file(line): error: message".
    EXPECT_EQ(EffectError({7, "bad thing"}).Text("a.fx"), "a.fx(7): error: bad thing");
}

TEST(EffectPreprocessor, RunawayExpansionIsAnErrorNotACrash)
{
    // A0 is two tokens, and each Ai expands to two copies of A(i-1). So A39 would grow to 2^40
    // copies of x, and the preprocessor must refuse this with a "too large" error.
    std::string source = "#define A0 x x\n";
    for (int i = 1; i < 40; ++i)
        source += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" +
                  std::to_string(i - 1) + "\n";
    source += "A39\n";
    EffectError error;
    EXPECT_FALSE(Preprocess(source, {}, &error));
    EXPECT_NE(error.message.find("too large"), std::string::npos);

    // 100000 nested parentheses must be rejected as nested "too deeply" rather than recursed
    // through without limit.
    std::string deep = "#if " + std::string(100000, '(') + "1" + std::string(100000, ')') + "\n#endif";
    EXPECT_FALSE(Preprocess(deep, {}, &error));
    EXPECT_NE(error.message.find("too deeply"), std::string::npos);
}

namespace
{

const char* kEveryConstruct = R"(shared float4x4 WorldViewProj;
float Scale < string UIName = "scale"; > = 2.5;
float2 Offset = {1, -2};
float3 Tint = {0.5, 0.25, 1e-1};
shared float4 Color = {1, 0, 0, 1};
int Count = -3;
bool Enabled = true;
texture Diffuse;
texture Sky;
sampler2D DiffuseSampler = sampler_state { Texture = <Diffuse>; MinFilter = linear; AddressU = Clamp; };
samplerCUBE SkySampler = sampler_state { Texture = (Sky); };
glsl Common { VARYING vec2 uv; }
glsl VS {
  vec4 vs_main() { if (true) { uv = TEXCOORD0; } return WorldViewProj * POSITION; }
}
glsl PS { vec4 ps_main() { return texture(DiffuseSampler, uv) * Color; } };
technique Two < int DIR = 2; int POINT = 0; float Weight = 0.5; bool Fancy = false; >
{
    pass First { VertexShader = VS; PixelShader = PS; }
    pass { PixelShader = PS; VertexShader = VS; }
}
technique Plain { pass P { VertexShader = VS; PixelShader = PS; } }
)";

}  // namespace

TEST(EffectParser, ReadsEveryConstruct)
{
    EffectError error;
    auto effect = CompileEffectSource(kEveryConstruct, {}, &error);
    ASSERT_TRUE(effect) << error.Text();
    // The nine parameters are WorldViewProj, Scale, Offset, Tint, Color, Count, Enabled, Diffuse
    // and Sky. Samplers and glsl blocks are counted in their own lists.
    ASSERT_EQ(effect->parameters.size(), 9u);
    const Parameter& wvp = effect->parameters[0];
    EXPECT_TRUE(wvp.shared);
    EXPECT_EQ(wvp.type, ParamType::Float4x4);
    EXPECT_FALSE(wvp.hasInitialValue);
    // There is no initializer, yet the floats vector still holds all 16 values of a 4x4 matrix.
    EXPECT_EQ(wvp.floats.size(), 16u);
    const Parameter* scale = effect->FindParameter("Scale");
    ASSERT_TRUE(scale);
    EXPECT_FLOAT_EQ(scale->floats[0], 2.5f);
    ASSERT_EQ(scale->annotations.size(), 1u);
    EXPECT_EQ(scale->annotations[0].stringValue, "scale");
    EXPECT_EQ(effect->FindParameter("Offset")->floats, (std::vector<float>{1, -2}));
    // 1e-1 is parsed as a float exponent form, giving 0.1f.
    EXPECT_FLOAT_EQ(effect->FindParameter("Tint")->floats[2], 0.1f);
    EXPECT_EQ(effect->FindParameter("Count")->ints, (std::vector<int32_t>{-3}));
    // A bool initializer is stored in ints, with true as 1.
    EXPECT_EQ(effect->FindParameter("Enabled")->ints, (std::vector<int32_t>{1}));
    EXPECT_EQ(effect->FindParameter("Diffuse")->type, ParamType::Texture);
    EXPECT_EQ(effect->FindParameter("Color")->line, 5u);

    ASSERT_EQ(effect->samplers.size(), 2u);
    EXPECT_EQ(effect->samplers[0].texture, "Diffuse");
    // Only MinFilter and AddressU are listed as states; the Texture assignment goes into the
    // texture field instead.
    ASSERT_EQ(effect->samplers[0].states.size(), 2u);
    EXPECT_EQ(effect->samplers[0].states[0].name, "MinFilter");
    // The source wrote "linear", and the stored value is expected as "Linear".
    EXPECT_EQ(effect->samplers[0].states[0].value, "Linear");
    EXPECT_EQ(effect->samplers[1].type, SamplerType::SamplerCube);
    // The texture can be named in parentheses, as with Sky, as well as in angle brackets.
    EXPECT_EQ(effect->samplers[1].texture, "Sky");

    ASSERT_EQ(effect->codeBlocks.size(), 3u);
    EXPECT_NE(effect->FindCode("VS")->text.find("if (true) { uv = TEXCOORD0; }"), std::string::npos);
    // firstLine is the line of the "glsl VS {" header in kEveryConstruct.
    EXPECT_EQ(effect->FindCode("VS")->firstLine, 13u);

    ASSERT_EQ(effect->techniques.size(), 2u);
    const Technique& two = effect->techniques[0];
    EXPECT_EQ(two.name, "Two");
    ASSERT_EQ(two.annotations.size(), 4u);
    EXPECT_EQ(two.annotations[0].name, "DIR");
    EXPECT_EQ(two.annotations[0].intValue, 2);
    EXPECT_EQ(two.annotations[1].type, AnnotationType::Int);
    EXPECT_EQ(two.annotations[2].type, AnnotationType::Float);
    EXPECT_EQ(two.annotations[3].type, AnnotationType::Bool);
    ASSERT_EQ(two.passes.size(), 2u);
    EXPECT_EQ(two.passes[0].name, "First");
    // The second pass has no name, and it is expected to be called "P1". It also gives PixelShader
    // before VertexShader, and the order does not matter.
    EXPECT_EQ(two.passes[1].name, "P1");
    EXPECT_EQ(two.passes[1].vertexShader, "VS");
}

TEST(EffectParser, ErrorsNameTheLineAndTheReason)
{
    const std::string glsl = "glsl V { }\nglsl P { }\n";
    struct Case
    {
        std::string source;
        uint32_t line;
        const char* reason;
    } cases[] = {
        {"float A\nfloat B;", 2, "';' expected"},
        {"\nfloat4 A = 1;", 2, "needs 4 values"},
        {"float2 A = {1, 2, 3};", 1, "takes 2 values"},
        {"int A = 1.5;", 1, "invalid integer"},
        {"float A = x;", 1, "number expected"},
        {"double A;", 1, "declaration expected"},
        {"shared sampler2D S;", 1, "parameter type expected"},
        {"texture T = 1;", 1, "takes no initial value"},
        {"float A;\n\nint A;", 3, "declared twice"},
        {"texture T;\nsampler2D S = sampler_state { Texture = <T>; MinFilter = Cubic; };", 2,
         "invalid value"},
        {"texture T;\nsampler2D S = sampler_state { Texture = <T>;\n Colour = Red; };", 3,
         "unknown sampler state"},
        {"float F;\nsampler2D S = sampler_state { Texture = <F>; };", 2, "no texture parameter"},
        {"sampler2D S = sampler_state { MinFilter = Point; };", 1, "names no texture"},
        {"\nglsl Open { void f() { }", 2, "not closed"},
        {glsl + "technique T { }", 3, "has no pass"},
        {glsl + "technique T { pass { VertexShader = V; } }", 3, "needs a VertexShader and a PixelShader"},
        {glsl + "technique T {\n pass { VertexShader = V; PixelShader = Q; } }", 3, "unknown code block 'Q'"},
        {glsl + "technique T { pass { VertexShader = V; VertexShader = V; } }", 3, "given twice"},
        {glsl + "technique T < int A = 1; int A = 2; > { pass { VertexShader = V; PixelShader = P; } }", 3,
         "given twice"},
        {glsl + "technique T < matrix M = 1; > { }", 3, "annotation type"},
        {glsl + "technique T { pass { VertexShader = V; PixelShader = P; } }\ntechnique T { pass { "
                "VertexShader = V; PixelShader = P; } }",
         4, "declared twice"},
        {glsl + "technique T { pass { VertexShader = V; PixelShader = P; }", 3, "before the end of the file"},
        {"float A = 1e999;", 1, "invalid number"},
        {"int A = 99999999999;", 1, "invalid integer"},
    };
    for (const Case& c : cases)
    {
        EffectError error;
        EXPECT_FALSE(CompileEffectSource(c.source, {}, &error)) << c.source;
        EXPECT_EQ(error.line, c.line) << c.source << " -> " << error.message;
        EXPECT_NE(error.message.find(c.reason), std::string::npos) << c.source << " -> " << error.message;
    }
}

TEST(EffectBinary, RoundTripsAndRejectsDamage)
{
    auto effect = CompileEffectSource(kEveryConstruct, {}, nullptr);
    ASSERT_TRUE(effect);
    auto bytes = WriteEffectBinary(*effect);
    EXPECT_TRUE(IsEffectBinary(bytes.data(), bytes.size()));
    std::string error;
    auto back = ReadEffectBinary(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(back) << error;
    // Writing the read-back effect again must give byte-identical output, which shows no field is
    // lost or reordered.
    EXPECT_EQ(WriteEffectBinary(*back), bytes);
    EXPECT_EQ(back->techniques[0].annotations[0].intValue, 2);
    EXPECT_EQ(back->FindCode("PS")->text, effect->FindCode("PS")->text);
    EXPECT_EQ(back->FindParameter("Tint")->floats, effect->FindParameter("Tint")->floats);

    // Every truncation and a flipped byte at every position fail cleanly or still read consistently.
    for (size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(ReadEffectBinary(bytes.data(), size, &error)) << size;
    // XOR with a fixed non-zero mask changes every byte it touches. The result is ignored, since
    // the read only has to return without crashing.
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        auto damaged = bytes;
        damaged[i] ^= 0xA5;
        ReadEffectBinary(damaged.data(), damaged.size(), &error);
    }
    auto wrongVersion = bytes;
    // The test expects that changing byte 4 is reported as a version mismatch.
    wrongVersion[4] = 9;
    EXPECT_FALSE(ReadEffectBinary(wrongVersion.data(), wrongVersion.size(), &error));
    EXPECT_NE(error.find("version"), std::string::npos);
}

TEST(EffectSample, CompilesInEveryLightCombination)
{
    // The file's path comes from the VARNHOLM_SAMPLE_EFFECT macro. An empty result means it could
    // not be read.
    std::string source = ReadFile(VARNHOLM_SAMPLE_EFFECT);
    ASSERT_FALSE(source.empty());
    // Directional and point lights, at most three in all, as the materials ask for them.
    const int combinations[][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}, {0, 3}};
    for (const auto& [dir, point] : combinations)
    {
        // For {1, 2} the macros are DIR1 (empty), NUMDIR=1, POINT1, POINT2 (empty) and NUMPOINT=2.
        // The sample sees both a flag for each light and the counts.
        std::vector<MacroDefinition> macros;
        for (int i = 1; i <= dir; ++i)
            macros.push_back({"DIR" + std::to_string(i), ""});
        macros.push_back({"NUMDIR", std::to_string(dir)});
        for (int i = 1; i <= point; ++i)
            macros.push_back({"POINT" + std::to_string(i), ""});
        macros.push_back({"NUMPOINT", std::to_string(point)});
        EffectError error;
        auto effect = CompileEffectSource(source, macros, &error);
        ASSERT_TRUE(effect) << dir << "," << point << ": " << error.Text("effect_sample.fx");
        ASSERT_EQ(effect->techniques.size(), 1u);
        // The first two technique annotations must carry the light counts, with DIR first and
        // POINT second.
        const auto& annotations = effect->techniques[0].annotations;
        ASSERT_GE(annotations.size(), 2u);
        EXPECT_EQ(annotations[0].name, "DIR");
        EXPECT_EQ(annotations[0].intValue, dir);
        EXPECT_EQ(annotations[1].name, "POINT");
        EXPECT_EQ(annotations[1].intValue, point);
        // Parameters and pixel code for a light exist only when enough lights of that kind are
        // requested. For example, Point3Pos appears only with three point lights.
        EXPECT_EQ(effect->FindParameter("Dir1Diff") != nullptr, dir >= 1);
        EXPECT_EQ(effect->FindParameter("Point3Pos") != nullptr, point >= 3);
        std::string pixelCode = effect->FindCode("LitPS")->text;
        EXPECT_EQ(pixelCode.find("Dir2Dir") != std::string::npos, dir >= 2);
        auto bytes = WriteEffectBinary(*effect);
        EXPECT_TRUE(ReadEffectBinary(bytes.data(), bytes.size(), nullptr));
    }
    EffectError error;
    // Three directional plus one point light makes four, which the sample refuses with an "at most
    // three lights" error. Only the counts are given here, with no DIRn or POINTn flags.
    EXPECT_FALSE(CompileEffectSource(source, {{"NUMDIR", "3"}, {"NUMPOINT", "1"}}, &error));
    EXPECT_NE(error.message.find("at most three lights"), std::string::npos);
}
