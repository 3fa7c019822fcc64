// Linking effect passes and uploading their uniforms.

#include "platform/d3dx9/effect_gl.h"

#include "platform/d3d9/gl.h"
#include "platform/d3dx9/effect_glsl.h"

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
    explicit ScopedProgram(GLuint program)
    {
        gl::GetIntegerv(GL_CURRENT_PROGRAM, &previous_);
        if (static_cast<GLuint>(previous_) != program)
            gl::UseProgram(program);
        program_ = program;
    }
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

GLuint CompileStage(GLenum stage, const std::string& source, std::string& log)
{
    const GLuint shader = gl::CreateShader(stage);
    const char* text = source.c_str();
    gl::ShaderSource(shader, 1, &text, nullptr);
    gl::CompileShader(shader);
    GLint ok = GL_FALSE;
    gl::GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok)
        return shader;
    GLint length = 0;
    gl::GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string message(static_cast<size_t>(length > 0 ? length : 1), '\0');
    gl::GetShaderInfoLog(shader, static_cast<GLsizei>(message.size()), nullptr, message.data());
    log = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "pixel") + " code: " + message.c_str();
    gl::DeleteShader(shader);
    return 0;
}

std::string ProgramLog(GLuint program)
{
    GLint length = 0;
    gl::GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string message(static_cast<size_t>(length > 0 ? length : 1), '\0');
    gl::GetProgramInfoLog(program, static_cast<GLsizei>(message.size()), nullptr, message.data());
    return std::string("link: ") + message.c_str();
}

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

bool LinkPass(const EffectDesc& effect, const Pass& pass, PassProgram& program, std::string& log)
{
    const PassSources sources = BuildPassSources(effect, pass);
    const GLuint vertex = CompileStage(GL_VERTEX_SHADER, sources.vertex, log);
    if (vertex == 0)
        return false;
    const GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, sources.fragment, log);
    if (fragment == 0)
    {
        gl::DeleteShader(vertex);
        return false;
    }
    const GLuint id = gl::CreateProgram();
    gl::AttachShader(id, vertex);
    gl::AttachShader(id, fragment);
    gl::LinkProgram(id);
    gl::DeleteShader(vertex);
    gl::DeleteShader(fragment);
    GLint ok = GL_FALSE;
    gl::GetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        log = ProgramLog(id);
        gl::DeleteProgram(id);
        return false;
    }

    ScopedProgram use(id);
    for (size_t k = 0; k < effect.samplers.size(); ++k)
    {
        const GLint location = gl::GetUniformLocation(id, effect.samplers[k].name.c_str());
        if (location < 0)
            continue;
        if (k >= kSamplerStages)
        {
            log = "sampler '" + effect.samplers[k].name + "' is past the " + std::to_string(kSamplerStages) +
                  " texture stages";
            gl::DeleteProgram(id);
            return false;
        }
        gl::Uniform1i(location, static_cast<GLint>(k));
    }
    program.id = id;
    program.locations.clear();
    for (const Parameter& parameter : effect.parameters)
        program.locations.push_back(
            parameter.type == ParamType::Texture ? -1 : gl::GetUniformLocation(id, parameter.name.c_str()));
    program.uploaded.assign(effect.parameters.size(), 0);
    program.fogParams = gl::GetUniformLocation(id, kFogParamsUniform);
    program.fogMode = gl::GetUniformLocation(id, kFogModeUniform);
    program.fogColor = gl::GetUniformLocation(id, kFogColorUniform);
    program.alphaFunc = gl::GetUniformLocation(id, kAlphaFuncUniform);
    program.alphaRef = gl::GetUniformLocation(id, kAlphaRefUniform);
    return true;
}

void DeletePass(PassProgram& program)
{
    if (program.id != 0)
        gl::DeleteProgram(program.id);
    program = PassProgram{};
}

void UploadPass(PassProgram& program, const std::vector<ParameterValue*>& values,
                const PostShaderStates& states)
{
    ScopedProgram use(program.id);
    for (size_t i = 0; i < values.size() && i < program.locations.size(); ++i)
    {
        if (program.locations[i] < 0 || values[i] == nullptr || program.uploaded[i] == values[i]->Version())
            continue;
        UploadValue(program.locations[i], *values[i]);
        program.uploaded[i] = values[i]->Version();
    }
    gl::Uniform4fv(program.fogParams, 1, states.fogParams);
    gl::Uniform1i(program.fogMode, states.fogMode);
    gl::Uniform4fv(program.fogColor, 1, states.fogColor);
    gl::Uniform1i(program.alphaFunc, states.alphaFunc);
    gl::Uniform1f(program.alphaRef, states.alphaRef);
}

}  // namespace varnholm::d3dx9
