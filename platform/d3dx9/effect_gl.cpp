// Linking effect passes and uploading their uniforms.

#include "platform/d3dx9/effect_gl.h"

#include "platform/d3d9/gl.h"
#include "platform/d3dx9/effect_glsl.h"

#include <algorithm>

namespace varnholm::d3dx9
{
namespace gl = varnholm::d3d9::gl;

namespace
{

// Binds a program for uniform uploads and puts the previous binding back: the device keeps track
// of the program it bound and must find it still bound.
class ScopedProgram
{
public:
    // Skips UseProgram when the program is already bound, and remembers the old binding for the
    // destructor.
    explicit ScopedProgram(GLuint program)
    {
        gl::GetIntegerv(GL_CURRENT_PROGRAM, &previous_);
        if (static_cast<GLuint>(previous_) != program)
            gl::UseProgram(program);
        program_ = program;
    }
    // Restores the binding only when the constructor changed it.
    ~ScopedProgram()
    {
        if (static_cast<GLuint>(previous_) != program_)
            gl::UseProgram(static_cast<GLuint>(previous_));
    }
    ScopedProgram(const ScopedProgram&) = delete;
    ScopedProgram& operator=(const ScopedProgram&) = delete;

private:
    GLint previous_ = 0;
    GLuint program_ = 0;
};

// Picks the GL call from the value's type and reads only as many leading floats or ints as that
// type uses. Textures upload nothing here because LinkPass binds samplers to stages once.
void UploadValue(GLint location, const ParameterValue& value)
{
    const float* f = value.Floats().data();
    switch (value.Type())
    {
        case ParamType::Float:
            gl::Uniform1f(location, f[0]);
            break;
        case ParamType::Float2:
            gl::Uniform2fv(location, 1, f);
            break;
        case ParamType::Float3:
            gl::Uniform3fv(location, 1, f);
            break;
        case ParamType::Float4:
            gl::Uniform4fv(location, 1, f);
            break;
        case ParamType::Float4x4:
            // Rows as GL columns: GLSL's M * v is then Direct3D's v * M.
            gl::UniformMatrix4fv(location, 1, GL_FALSE, f);
            break;
        case ParamType::Int:
        case ParamType::Bool:
            gl::Uniform1i(location, value.Ints()[0]);
            break;
        case ParamType::Texture:
            break;
    }
}

}  // namespace

// Builds the pass's GLSL text, then gets the device's program for that text from LinkOnce, shared
// by every effect with the same text. It then binds sampler uniforms to stages and records this
// effect's uniform locations.
bool LinkPass(IDirect3DDevice9* device, const EffectDesc& effect, const Pass& pass, PassProgram& program,
              std::string& log)
{
    const PassSources sources = BuildPassSources(effect, pass);
    varnholm::d3d9::LinkedProgram* linked =
        varnholm::d3d9::LinkOnce(device, sources.vertex, sources.fragment);
    // An id of 0 means compilation or linking failed, and the linked entry's log explains why.
    if (linked == nullptr || linked->id == 0)
    {
        log = linked != nullptr ? linked->log : "no device";
        return false;
    }
    const GLuint id = linked->id;

    // Uniform1i acts on the bound program, so the program stays bound while sampler units are set.
    ScopedProgram use(id);
    // Sampler k goes to texture unit k. Samplers the program does not read are skipped even past
    // the limit: with 10 samplers, reading 0 and 3 succeeds, while reading sampler 9 fails.
    for (size_t k = 0; k < effect.samplers.size(); ++k)
    {
        const GLint location = gl::GetUniformLocation(id, effect.samplers[k].name.c_str());
        if (location < 0)
            continue;
        if (k >= kSamplerStages)
        {
            log = "sampler '" + effect.samplers[k].name + "' is past the " + std::to_string(kSamplerStages) +
                  " texture stages";
            return false;
        }
        gl::Uniform1i(location, static_cast<GLint>(k));
    }
    program.linked = linked;
    program.locations.clear();
    // Index-aligned with effect.parameters. Textures get -1 because they have no uniform of their
    // own.
    for (const Parameter& parameter : effect.parameters)
        program.locations.push_back(
            parameter.type == ParamType::Texture ? -1 : gl::GetUniformLocation(id, parameter.name.c_str()));
    // Starting at 0 means any value whose Version() differs from 0 is uploaded by the next
    // UploadPass.
    program.uploaded.assign(effect.parameters.size(), 0);
    // A stage that does not use a uniform leaves its location at -1, and GL ignores uniform calls
    // at location -1.
    program.fogParams = gl::GetUniformLocation(id, kFogParamsUniform);
    program.fogMode = gl::GetUniformLocation(id, kFogModeUniform);
    program.fogColor = gl::GetUniformLocation(id, kFogColorUniform);
    program.alphaFunc = gl::GetUniformLocation(id, kAlphaFuncUniform);
    program.alphaRef = gl::GetUniformLocation(id, kAlphaRefUniform);
    return true;
}

void DeletePass(PassProgram& program)
{
    // Only this effect's view is reset; the linked program stays with the device.
    program = PassProgram{};
}

void UploadPass(PassProgram& program, const std::vector<ParameterValue*>& values,
                const PostShaderStates& states)
{
    ScopedProgram use(program.Id());
    // The uniforms hold another effect's values: this effect's record of what it uploaded is void.
    if (program.linked->lastUser != &program)
    {
        // Zeroing the recorded versions forces every value to be uploaded again below.
        std::fill(program.uploaded.begin(), program.uploaded.end(), 0);
        program.linked->lastUser = &program;
    }
    for (size_t i = 0; i < values.size() && i < program.locations.size(); ++i)
    {
        // Skipped when the program does not read the parameter, when it has no value, or when the
        // version already uploaded is current.
        if (program.locations[i] < 0 || values[i] == nullptr || program.uploaded[i] == values[i]->Version())
            continue;
        UploadValue(program.locations[i], *values[i]);
        program.uploaded[i] = values[i]->Version();
    }
    // The post-shader states carry no version, so they are uploaded on every call.
    gl::Uniform4fv(program.fogParams, 1, states.fogParams);
    gl::Uniform1i(program.fogMode, states.fogMode);
    gl::Uniform4fv(program.fogColor, 1, states.fogColor);
    gl::Uniform1i(program.alphaFunc, states.alphaFunc);
    gl::Uniform1f(program.alphaRef, states.alphaRef);
}

}  // namespace varnholm::d3dx9
