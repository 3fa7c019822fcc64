#pragma once
// The GLSL programs of an effect's pass: the prelude (version, vertex inputs at the device's
// attribute slots, a uniform per parameter and sampler, the fog and alpha-test uniforms), the code
// blocks, and the wrapper `main` of each stage. Pure text: tested without a GL context.

#include "platform/d3dx9/effect_model.h"

#include <string>

namespace varnholm::d3dx9
{

// Names of the wrapper's own uniforms, set from the device's render states at each pass.
inline constexpr const char* kFogParamsUniform = "vx_FogParams";  // vec4: start, end, density, mode
inline constexpr const char* kFogModeUniform = "vx_FogMode";      // int: 0 off, D3DFOGMODE otherwise
inline constexpr const char* kFogColorUniform = "vx_FogColor";    // vec4
inline constexpr const char* kAlphaFuncUniform = "vx_AlphaFunc";  // int: 0 off, D3DCMPFUNC otherwise
inline constexpr const char* kAlphaRefUniform = "vx_AlphaRef";    // float, 0..255

struct PassSources
{
    std::string vertex;
    std::string fragment;
};

// The two stages of `pass`, whose code blocks must exist in `effect`.
PassSources BuildPassSources(const EffectDesc& effect, const Pass& pass);

}  // namespace varnholm::d3dx9
