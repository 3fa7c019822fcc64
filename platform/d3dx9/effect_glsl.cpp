// GLSL text of an effect's passes. effect_format.md describes the environment the code blocks see.

#include "platform/d3dx9/effect_glsl.h"

#include <array>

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
static_assert(kUniformTypes.size() == size_t(ParamType::Texture) + 1, "one row per ParamType");

std::string Declarations(const EffectDesc& effect)
{
    std::string s;
    for (const Parameter& p : effect.parameters)
    {
        if (const char* type = kUniformTypes[size_t(p.type)])
            s += std::string("uniform ") + type + " " + p.name + ";\n";
    }
    for (const Sampler& sampler : effect.samplers)
    {
        s += std::string("uniform ") +
             (sampler.type == SamplerType::SamplerCube ? "samplerCube " : "sampler2D ") + sampler.name +
             ";\n";
    }
    return s;
}

std::string Block(const CodeBlock& block)
{
    return "#line " + std::to_string(block.firstLine) + "\n" + block.text + "\n";
}

// Blocks that no pass names: code shared by both stages, in file order.
std::string SharedBlocks(const EffectDesc& effect)
{
    std::string s;
    for (const CodeBlock& block : effect.codeBlocks)
    {
        bool named = false;
        for (const Technique& technique : effect.techniques)
            for (const Pass& pass : technique.passes)
                named = named || pass.vertexShader == block.name || pass.pixelShader == block.name;
        if (!named)
            s += Block(block);
    }
    return s;
}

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

PassSources BuildPassSources(const EffectDesc& effect, const Pass& pass)
{
    const std::string declarations = Declarations(effect);
    const std::string shared = SharedBlocks(effect);
    const CodeBlock* vertexBlock = effect.FindCode(pass.vertexShader);
    const CodeBlock* pixelBlock = effect.FindCode(pass.pixelShader);

    PassSources sources;
    std::string& v = sources.vertex;
    v = "#version 330 core\n#define VARYING out\n";
    for (const VertexInput& input : kVertexInputs)
        v += "layout(location = " + std::to_string(input.slot) + ") in " + input.type + " " + input.name +
             ";\n";
    v += declarations;
    v += std::string("uniform vec4 ") + kFogParamsUniform + ";\n";
    v += "out float vx_FogFactor;\n";
    // Vertex code may set the eye distance for range fog; otherwise fog follows the depth (w).
    v += "float FogDistance = -1.0;\n";
    v += "invariant gl_Position;\n";
    v += shared;
    if (vertexBlock != nullptr)
        v += Block(*vertexBlock);
    v += kVertexMain;

    std::string& f = sources.fragment;
    f = "#version 330 core\n#define VARYING in\n";
    f += declarations;
    f += std::string("uniform int ") + kFogModeUniform + ";\n";
    f += std::string("uniform vec4 ") + kFogColorUniform + ";\n";
    f += std::string("uniform int ") + kAlphaFuncUniform + ";\n";
    f += std::string("uniform float ") + kAlphaRefUniform + ";\n";
    f += "in float vx_FogFactor;\n";
    f += "layout(location = 0) out vec4 vx_Color;\n";
    f += shared;
    if (pixelBlock != nullptr)
        f += Block(*pixelBlock);
    f += kFragmentMain;
    return sources;
}

}  // namespace varnholm::d3dx9
