#pragma once
// The fixed-function pipeline as generated GLSL 330: the key holds exactly the
// state that changes a program's code, and the generator turns a key into a
// vertex and a fragment shader. Values that do not change the code (matrices,
// colours, fog distances, light parameters) are uniforms.

#include "platform/d3d9/device_state.h"
#include "platform/d3d9/vertex_layout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace varnholm::d3d9
{

enum class TextureKind : std::uint8_t
{
    None = 0,
    Flat = 1,
    Cube = 2
};

enum class ColorSource : std::uint8_t
{
    Material = 0,
    Diffuse = 1,
    Specular = 2
};

struct StageKey
{
    std::uint8_t colorOp;
    std::uint8_t colorArg[3];  // arguments 0, 1, 2 with their modifiers
    std::uint8_t alphaOp;
    std::uint8_t alphaArg[3];
    std::uint8_t resultToTemp;
    TextureKind texture;
    std::uint8_t coordIndex;       // texture-coordinate set
    std::uint8_t coordGeneration;  // D3DTSS_TCI_* >> 16
    std::uint8_t transformCount;   // D3DTTFF_COUNTn, 0 when disabled
    std::uint8_t projected;
};

struct FixedFunctionKey
{
    std::uint8_t pretransformed;
    std::uint8_t hasNormal;
    std::uint8_t hasDiffuse;
    std::uint8_t hasSpecular;
    std::uint8_t hasPointSize;
    std::uint8_t texCoordSize[8];
    std::uint8_t lighting;
    std::uint8_t normalizeNormals;
    std::uint8_t localViewer;
    std::uint8_t specular;
    std::uint8_t lightCount;
    std::uint8_t lightType[kMaxActiveLights];
    ColorSource diffuseSource;
    ColorSource ambientSource;
    ColorSource specularSource;
    ColorSource emissiveSource;
    std::uint8_t fogMode;  // D3DFOGMODE in effect, D3DFOG_NONE when fog is off
    std::uint8_t rangeFog;
    std::uint8_t fogFromSpecular;  // vertex fog of pre-transformed vertices: the factor is the specular alpha
    std::uint8_t alphaFunc;        // D3DCMPFUNC, 0 when the alpha test is off
    std::uint8_t pointSprite;
    std::uint8_t pointScale;
    std::uint8_t stageCount;  // stages before the first disabled colour operation
    StageKey stages[kStageCount];

    bool operator==(const FixedFunctionKey& other) const;
};

struct FixedFunctionKeyHash
{
    std::size_t operator()(const FixedFunctionKey& key) const;
};

// The key for drawing `layout` with `state`; `textures` says what is bound to
// each stage, `points` whether the draw is a point list (sprites apply only to points).
FixedFunctionKey BuildFixedFunctionKey(const DeviceState& state, const VertexLayout& layout,
                                       const std::array<TextureKind, kStageCount>& textures, bool points);

std::string FixedFunctionVertexShader(const FixedFunctionKey& key);
std::string FixedFunctionFragmentShader(const FixedFunctionKey& key);

// The enabled lights a draw uses, in index order, at most eight.
struct ActiveLights
{
    std::uint8_t count = 0;
    std::array<const D3DLIGHT9*, kMaxActiveLights> lights{};
};
ActiveLights CollectActiveLights(const DeviceState& state);

}  // namespace varnholm::d3d9
