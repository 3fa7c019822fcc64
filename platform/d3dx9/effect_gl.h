#pragma once
// The GL half of the effect runtime: linking a pass's programs and uploading parameter values and
// the device's fixed post-shader states. The device's GL context must be current for every call.

#include "platform/d3d9/effect_program.h"
#include "platform/d3dx9/effect_model.h"
#include "platform/d3dx9/effect_pool.h"

#include <GL/glcorearb.h>

#include <string>
#include <vector>

namespace varnholm::d3dx9
{

// Samplers are bound to texture stages in declaration order: sampler k reads stage k.
inline constexpr uint32_t kSamplerStages = 8;

// A pass's program as one effect uses it. The GL program itself is the
// device's, shared by every effect whose pass has the same text.
struct PassProgram
{
    varnholm::d3d9::LinkedProgram* linked = nullptr;  // null until linked
    std::vector<GLint> locations;    // per effect parameter, -1 when the program does not read it
    std::vector<uint64_t> uploaded;  // version of each parameter value this effect last uploaded
    GLint fogParams = -1, fogMode = -1, fogColor = -1, alphaFunc = -1, alphaRef = -1;

    GLuint Id() const { return linked != nullptr ? linked->id : 0; }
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

// The program of `pass` on `device`, built the first time its text is seen there. False, with the
// compiler's or linker's message in `log`, when it does not build.
bool LinkPass(IDirect3DDevice9* device, const EffectDesc& effect, const Pass& pass, PassProgram& program,
              std::string& log);
// Lets go of the program (the device keeps it for the next effect with the same text).
void DeletePass(PassProgram& program);

// Uploads the values that changed since this effect's last upload (all of them when another effect
// used the program since; values[i] belongs to parameter i of the effect) and the post-shader
// states. Leaves the GL program binding as it found it.
void UploadPass(PassProgram& program, const std::vector<ParameterValue*>& values,
                const PostShaderStates& states);

}  // namespace varnholm::d3dx9
