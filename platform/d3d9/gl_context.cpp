/*
 * Creates OpenGL 3.3 core contexts through SDL and finds out what the implementation supports.
 * CreateCoreContext sets the version and profile attributes, creates the context and makes it
 * current, loads the entry points, and rejects any context that reports less than 3.3. ProbeOpenGl
 * runs it on a hidden 16x16 window and reads the limits and S3TC support into GlCapabilities. It
 * then deletes the context and window and makes current again whatever context was current before.
 */
#include "platform/d3d9/gl_context.h"

#include "platform/d3d9/formats.h"
#include "platform/d3d9/gl.h"

#include <cstring>

namespace varnholm::d3d9
{

SDL_GLContext CreateCoreContext(SDL_Window* window)
{
    // SDL applies these attributes to the next SDL_GL_CreateContext, so they must be set before
    // the context is created.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr)
        return nullptr;
    // Entry points can only be loaded while a context is current. On either failure the context is
    // deleted, so the caller never owns a half-made context.
    if (SDL_GL_MakeCurrent(window, context) != 0 || !gl::Load())
    {
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    GLint major = 0, minor = 0;
    gl::GetIntegerv(GL_MAJOR_VERSION, &major);
    gl::GetIntegerv(GL_MINOR_VERSION, &minor);
    // The version the driver reports is checked too. For example, 3.2 gives major 3 and minor 2
    // and is rejected, while 4.0 passes.
    if (major < 3 || (major == 3 && minor < 3))
    {
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    return context;
}

bool ProbeOpenGl(GlCapabilities& caps)
{
    SDL_Window* window = SDL_CreateWindow("probe", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr)
        return false;
    // The previous context is saved before CreateCoreContext makes the probe context current in
    // its place.
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext context = CreateCoreContext(window);
    const bool ok = context != nullptr;
    if (ok)
    {
        gl::GetIntegerv(GL_MAX_SAMPLES, &caps.maxSamples);
        gl::GetIntegerv(GL_MAX_TEXTURE_SIZE, &caps.maxTextureSize);
        // Both ends are preset to 1, so maxPointSize stays 1 if the query writes nothing.
        GLfloat range[2] = {1.0f, 1.0f};
        gl::GetFloatv(GL_POINT_SIZE_RANGE, range);
        caps.maxPointSize = range[1];
        GLint extensions = 0;
        gl::GetIntegerv(GL_NUM_EXTENSIONS, &extensions);
        caps.compressedTextures = false;
        for (GLint i = 0; i < extensions; ++i)
        {
            const char* name =
                reinterpret_cast<const char*>(gl::GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
            // strcmp needs an exact match, so a longer extension name that starts the same way
            // does not count.
            if (name != nullptr && std::strcmp(name, "GL_EXT_texture_compression_s3tc") == 0)
                caps.compressedTextures = true;
        }
        SetCompressedTexturesSupported(caps.compressedTextures);
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
    // When no context was current before the probe, none is restored.
    if (previous != nullptr)
        SDL_GL_MakeCurrent(previousWindow, previous);
    return ok;
}

}  // namespace varnholm::d3d9
