#pragma once
// The GL half of the effect runtime: linking a pass's programs and uploading parameter values and
// the device's fixed post-shader states. The device's GL context must be current for every call.

#include "platform/d3dx9/effect_model.h"
#include "platform/d3dx9/effect_pool.h"

#include <GL/glcorearb.h>

#include <string>
#include <vector>

namespace varnholm::d3dx9
{

// Samplers are bound to texture stages in declaration order: sampler k reads stage k.
inline constexpr uint32_t kSamplerStages = 8;

struct PassProgram
{
    GLuint id = 0;
    std::vector<GLint> locations;    // per effect parameter, -1 when the program does not read it
    std::vector<uint64_t> uploaded;  // version of each parameter value last uploaded
    GLint fogParams = -1, fogMode = -1, fogColor = -1, alphaFunc = -1, alphaRef = -1;
};

// The device states the wrapper applies after the effect's own code.
struct PostShaderStates
{
    float fogParams[4] = {};  // start, end, density, mode
    int fogMode = 0;          // 0 when fog is off
    float fogColor[4] = {};
    int alphaFunc = 0;  // 0 when the alpha test is off
    float alphaRef = 0.0f;
};

// Compiles and links `pass`. False, with the compiler's or linker's message in `log`, when it
// does not build.
bool LinkPass(const EffectDesc& effect, const Pass& pass, PassProgram& program, std::string& log);
void DeletePass(PassProgram& program);

// Uploads the values that changed since the last upload (values[i] belongs to parameter i of the
// effect) and the post-shader states. Leaves the GL program binding as it found it.
void UploadPass(PassProgram& program, const std::vector<ParameterValue*>& values,
                const PostShaderStates& states);

}  // namespace varnholm::d3dx9
