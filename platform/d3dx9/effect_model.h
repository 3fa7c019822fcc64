#pragma once
// The parsed, macro-free form of an effect file: what the compiler produces, what the .fxo
// container stores and what an effect is built from. effect_format.md describes the text format
// and the container.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varnholm::d3dx9
{

enum class ParamType : uint8_t
{
    Float = 0,
    Float2,
    Float3,
    Float4,
    Float4x4,
    Int,
    Bool,
    Texture
};

// Number of 32-bit values a parameter of the type holds (a texture holds none).
uint32_t ValueCount(ParamType type);
const char* TypeName(ParamType type);

enum class AnnotationType : uint8_t
{
    Int = 0,
    Float,
    Bool,
    String
};

struct Annotation
{
    AnnotationType type = AnnotationType::Int;
    std::string name;
    int32_t intValue = 0;  // int and bool
    float floatValue = 0.0f;
    std::string stringValue;
};

struct Parameter
{
    std::string name;
    ParamType type = ParamType::Float;
    bool shared = false;
    bool hasInitialValue = false;
    // Initial value: floats for float types, integers (bool as 0/1) for int and bool; always
    // ValueCount(type) entries, zero when there is no initial value.
    std::vector<float> floats;
    std::vector<int32_t> ints;
    std::vector<Annotation> annotations;
    uint32_t line = 0;
};

enum class SamplerType : uint8_t
{
    Sampler2D = 0,
    SamplerCube
};

struct SamplerState
{
    std::string name;   // MinFilter, MagFilter, MipFilter, AddressU, AddressV, AddressW
    std::string value;  // None, Point, Linear, Anisotropic; Wrap, Mirror, Clamp, Border
};

struct Sampler
{
    std::string name;
    SamplerType type = SamplerType::Sampler2D;
    std::string texture;  // name of a texture parameter
    std::vector<SamplerState> states;
    uint32_t line = 0;
};

struct CodeBlock
{
    std::string name;
    std::string text;
    uint32_t firstLine = 0;  // line of the file on which the text starts, for GLSL error messages
};

struct Pass
{
    std::string name;
    std::string vertexShader;  // code block names
    std::string pixelShader;
};

struct Technique
{
    std::string name;
    std::vector<Annotation> annotations;
    std::vector<Pass> passes;
    uint32_t line = 0;
};

struct EffectDesc
{
    std::vector<Parameter> parameters;
    std::vector<Sampler> samplers;
    std::vector<CodeBlock> codeBlocks;
    std::vector<Technique> techniques;

    const CodeBlock* FindCode(const std::string& name) const;
    const Parameter* FindParameter(const std::string& name) const;
};

// A macro handed to the preprocessor by the caller (D3DXMACRO): a null definition counts as empty.
struct MacroDefinition
{
    std::string name;
    std::string definition;
};

// Failure of a compile step: the line (1-based, 0 when none applies) and the reason.
struct EffectError
{
    uint32_t line = 0;
    std::string message;
    std::string Text(const std::string& fileName = "effect") const;
};

// Runs the C-style preprocessor over the source. The output keeps every line in place (directive
// lines and skipped lines become empty) so that later errors name source lines.
std::optional<std::string> Preprocess(const std::string& source, const std::vector<MacroDefinition>& macros,
                                      EffectError* error);

// Parses preprocessed text into declarations.
std::optional<EffectDesc> ParseEffect(const std::string& text, EffectError* error);

// Preprocess, then parse.
std::optional<EffectDesc> CompileEffectSource(const std::string& source,
                                              const std::vector<MacroDefinition>& macros, EffectError* error);

// The .fxo container.
std::vector<uint8_t> WriteEffectBinary(const EffectDesc& effect);
std::optional<EffectDesc> ReadEffectBinary(const uint8_t* data, size_t size, std::string* error);
bool IsEffectBinary(const uint8_t* data, size_t size);

}  // namespace varnholm::d3dx9
