// GLSL text of an effect's passes. effect_format.md describes the environment the code blocks see.

#include "platform/d3dx9/effect_glsl.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

namespace varnholm::d3dx9
{
namespace
{

// Vertex inputs at the attribute slots the device feeds (platform/d3d9/vertex_layout.h).
struct VertexInput
{
    int slot;
    const char* type;
    const char* name;
};
// Attribute slots without an entry, 1 and 3, are not declared. Code blocks refer to the inputs by
// these names.
constexpr std::array<VertexInput, 14> kVertexInputs = {{
    {0, "vec4", "POSITION"},
    {2, "vec3", "NORMAL"},
    {4, "vec4", "COLOR0"},
    {5, "vec4", "COLOR1"},
    {6, "vec2", "TEXCOORD0"},
    {7, "vec2", "TEXCOORD1"},
    {8, "vec2", "TEXCOORD2"},
    {9, "vec2", "TEXCOORD3"},
    {10, "vec2", "TEXCOORD4"},
    {11, "vec2", "TEXCOORD5"},
    {12, "vec2", "TEXCOORD6"},
    {13, "vec2", "TEXCOORD7"},
    {14, "vec3", "TANGENT"},
    {15, "vec3", "BINORMAL"},
}};

// GLSL type of each ParamType, in enumeration order (a texture has no uniform).
constexpr std::array<const char*, 8> kUniformTypes = {
    "float",  // Float
    "vec2",   // Float2
    "vec3",   // Float3
    "vec4",   // Float4
    "mat4",   // Float4x4
    "int",    // Int
    "bool",   // Bool
    nullptr,  // Texture
};
// Keeps the table indexable by every ParamType when the enumeration grows.
static_assert(kUniformTypes.size() == size_t(ParamType::Texture) + 1, "one row per ParamType");

// Appends every piece to `out`, without a temporary string between them.
template <typename... Pieces>
void Append(std::string& out, const Pieces&... pieces)
{
    (out.append(std::string_view(pieces)), ...);
}

// Emits one uniform per non-texture parameter and one sampler uniform per sampler, all under the
// effect's own names. LinkPass and UploadPass look them up by those same names.
void AppendDeclarations(std::string& out, const EffectDesc& effect)
{
    for (const Parameter& p : effect.parameters)
    {
        if (const char* type = kUniformTypes[size_t(p.type)])
            Append(out, "uniform ", type, " ", p.name, ";\n");
    }
    for (const Sampler& sampler : effect.samplers)
        Append(out, "uniform ", sampler.type == SamplerType::SamplerCube ? "samplerCube " : "sampler2D ",
               sampler.name, ";\n");
}

void AppendBlock(std::string& out, const CodeBlock& block)
{
    char line[24];
    // 24 chars easily hold a 32-bit number (at most 10 digits), so the conversion has room.
    const auto [end, error] = std::to_chars(line, line + sizeof(line), block.firstLine);
    // The #line directive makes GLSL errors inside the block report the effect file's line
    // numbers.
    Append(out, "#line ", std::string_view(line, size_t(end - line)), "\n", block.text, "\n");
}

// Blocks that no pass names: code shared by both stages, in file order.
void AppendSharedBlocks(std::string& out, const EffectDesc& effect)
{
    // A block named by any pass of any technique is left out. Every other block goes into both
    // stages.
    for (const CodeBlock& block : effect.codeBlocks)
    {
        bool named = false;
        for (const Technique& technique : effect.techniques)
            for (const Pass& pass : technique.passes)
                named = named || pass.vertexShader == block.name || pass.pixelShader == block.name;
        if (!named)
            AppendBlock(out, block);
    }
}

// The vertex inputs' declarations, the same for every pass.
const std::string& VertexInputs()
{
    // A function-local static, built once on first use; C++ makes that initialisation thread-safe.
    static const std::string inputs = []
    {
        std::string s;
        for (const VertexInput& input : kVertexInputs)
            Append(s, "layout(location = ", std::to_string(input.slot), ") in ", input.type, " ", input.name,
                   ";\n");
        return s;
    }();
    return inputs;
}

// The fog modes follow D3DFOGMODE: 1 EXP, 2 EXP2, 3 LINEAR. Linear example: start 10, end 50 and
// distance 30 give (50-30)/40 = 0.5. max(...,1e-6) keeps start == end from dividing by zero. Depth
// z*2-w maps Direct3D's 0..w onto GL's -w..w.
constexpr const char* kVertexMain = R"(
#line 1 1
void main()
{
    vec4 position = vs_main();
    float distance = FogDistance >= 0.0 ? FogDistance : abs(position.w);
    int mode = int(vx_FogParams.w);
    if (mode == 3)
        vx_FogFactor = clamp((vx_FogParams.y - distance) / max(vx_FogParams.y - vx_FogParams.x, 1e-6), 0.0, 1.0);
    else if (mode == 1)
        vx_FogFactor = exp(-vx_FogParams.z * distance);
    else if (mode == 2)
        vx_FogFactor = exp(-pow(vx_FogParams.z * distance, 2.0));
    else
        vx_FogFactor = 1.0;
    // Direct3D's y axis points up on a top-row-first image and its depth runs 0..w.
    gl_Position = vec4(position.x, -position.y, position.z * 2.0 - position.w, position.w);
}
)";

// vx_AlphaFunc follows D3DCMPFUNC; 8 (ALWAYS) and 0 (off) take the default and pass. Example: an
// alpha of 0.5 becomes floor(127.5+0.5) = 128 before the comparison.
constexpr const char* kFragmentMain = R"(
#line 1 1
bool vx_AlphaPasses(float alpha)
{
    // Compared on the 0..255 scale of the reference, as the hardware does.
    float a = floor(clamp(alpha, 0.0, 1.0) * 255.0 + 0.5);
    switch (vx_AlphaFunc)
    {
        case 1: return false;
        case 2: return a < vx_AlphaRef;
        case 3: return a == vx_AlphaRef;
        case 4: return a <= vx_AlphaRef;
        case 5: return a > vx_AlphaRef;
        case 6: return a != vx_AlphaRef;
        case 7: return a >= vx_AlphaRef;
        default: return true;
    }
}

void main()
{
    // The colour reaches fog and the alpha test saturated, as it does on a fixed-point target.
    vec4 color = clamp(ps_main(), 0.0, 1.0);
    if (vx_FogMode != 0)
        color.rgb = mix(vx_FogColor.rgb, color.rgb, clamp(vx_FogFactor, 0.0, 1.0));
    if (!vx_AlphaPasses(color.a))
        discard;
    vx_Color = color;
}
)";

}  // namespace

// Builds the declarations and shared blocks once, then splits them so the vertex stage can add its
// inputs and fog uniform between them. VARYING lets shared code declare a varying once, as out in
// the vertex stage and in in the fragment stage. A missing block adds nothing.
PassSources BuildPassSources(const EffectDesc& effect, const Pass& pass)
{
    std::string common;
    AppendDeclarations(common, effect);
    const size_t declarations = common.size();
    AppendSharedBlocks(common, effect);
    const std::string_view declared(common.data(), declarations);
    const std::string_view shared = std::string_view(common).substr(declarations);
    const CodeBlock* vertexBlock = effect.FindCode(pass.vertexShader);
    const CodeBlock* pixelBlock = effect.FindCode(pass.pixelShader);
    // A size estimate for reserve only: 64 covers the #line lines of the two blocks.
    const size_t blocks = 64 + (vertexBlock != nullptr ? vertexBlock->text.size() : 0) +
                          (pixelBlock != nullptr ? pixelBlock->text.size() : 0);

    PassSources sources;
    std::string& v = sources.vertex;
    v.reserve(VertexInputs().size() + common.size() + blocks + std::strlen(kVertexMain) + 256);
    Append(v, "#version 330 core\n#define VARYING out\n", VertexInputs(), declared);
    Append(v, "uniform vec4 ", kFogParamsUniform, ";\n");
    v += "out float vx_FogFactor;\n";
    // Vertex code may set the eye distance for range fog; otherwise fog follows the depth (w).
    v += "float FogDistance = -1.0;\n";
    // gl_Position is declared invariant, so effects whose passes compute the same position get the
    // same depths.
    v += "invariant gl_Position;\n";
    v += shared;
    if (vertexBlock != nullptr)
        AppendBlock(v, *vertexBlock);
    v += kVertexMain;

    std::string& f = sources.fragment;
    f.reserve(common.size() + blocks + std::strlen(kFragmentMain) + 256);
    Append(f, "#version 330 core\n#define VARYING in\n", declared);
    Append(f, "uniform int ", kFogModeUniform, ";\n");
    Append(f, "uniform vec4 ", kFogColorUniform, ";\n");
    Append(f, "uniform int ", kAlphaFuncUniform, ";\n");
    Append(f, "uniform float ", kAlphaRefUniform, ";\n");
    f += "in float vx_FogFactor;\n";
    f += "layout(location = 0) out vec4 vx_Color;\n";
    f += shared;
    if (pixelBlock != nullptr)
        AppendBlock(f, *pixelBlock);
    f += kFragmentMain;
    return sources;
}

}  // namespace varnholm::d3dx9
