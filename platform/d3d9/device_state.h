#pragma once
// The device's state shadow: every render, sampler and texture-stage state,
// the transforms, the material and the lights, starting at Direct3D 9's
// documented defaults. GetRenderState and the draws read it; nothing here
// touches OpenGL.

#include "d3d9types.h"

#include <array>
#include <bit>
#include <cstdint>
#include <map>

namespace varnholm::d3d9
{

constexpr DWORD kRenderStateCount = 256;
constexpr DWORD kStageCount = 8;
constexpr DWORD kStageStateCount = 33;
constexpr DWORD kSamplerCount = 16;
constexpr DWORD kSamplerStateCount = 14;
constexpr DWORD kMaxActiveLights = 8;

struct LightSlot
{
    D3DLIGHT9 light;
    bool enabled;
};

// Each group of state that the generated programs read as uniforms carries a
// change counter, so a draw uploads only what changed since a program last saw it.
enum class UniformGroup
{
    Transforms,
    Material,
    Lights,
    TextureTransforms,
    Pixel,
    Points,
    Viewport,
    Count
};

struct DeviceState
{
    std::array<DWORD, kRenderStateCount> render{};
    std::array<std::array<DWORD, kStageStateCount>, kStageCount> stage{};
    std::array<std::array<DWORD, kSamplerStateCount>, kSamplerCount> sampler{};
    D3DMATRIX world{};
    D3DMATRIX view{};
    D3DMATRIX projection{};
    std::array<D3DMATRIX, kStageCount> texture{};
    D3DMATERIAL9 material{};
    std::map<DWORD, LightSlot> lights;
    D3DVIEWPORT9 viewport{};
    DWORD fvf = 0;
};

// The state of a new or reset device. `depthEnabled` is whether the device
// has an automatic depth buffer (D3DRS_ZENABLE's default follows it).
DeviceState DefaultDeviceState(bool depthEnabled, UINT width, UINT height);

D3DMATRIX IdentityMatrix();

// The light Direct3D makes when an index is enabled before it was ever set.
D3DLIGHT9 DefaultLight();

// Bit pattern of a float render state.
inline float StateFloat(DWORD value)
{
    return std::bit_cast<float>(value);
}
inline DWORD FloatState(float value)
{
    return std::bit_cast<DWORD>(value);
}

// Which uniform group (if any) a render state feeds; Count when none.
UniformGroup GroupOfRenderState(DWORD state);
// Whether a render state takes part in the fixed-function program key.
bool RenderStateShapesProgram(DWORD state);

}  // namespace varnholm::d3d9
