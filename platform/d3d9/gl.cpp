/*
 * Defines the storage for every OpenGL entry point in the shared list, fills the entries through
 * SDL once a context is current, and drains the error queue for debug-build checks.
 */
#include "platform/d3d9/gl.h"

#include <SDL2/SDL.h>

#include <cstdio>

namespace varnholm::d3d9::gl
{

#define VARNHOLM_GL_DEFINE(type, name) type name = nullptr;
VARNHOLM_GL_FUNCTIONS(VARNHOLM_GL_DEFINE)
#undef VARNHOLM_GL_DEFINE

bool Load()
{
    bool complete = true;
// The "gl" prefix is joined to the name by string-literal concatenation. The loop keeps loading
// after a miss, so every entry that resolves is set and only the missing ones stay null.
#define VARNHOLM_GL_LOAD(type, name)                                  \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name)); \
    complete = complete && name != nullptr;
    VARNHOLM_GL_FUNCTIONS(VARNHOLM_GL_LOAD)
#undef VARNHOLM_GL_LOAD
    return complete;
}

void CheckError(const char* call, const char* file, int line)
{
    // GL can hold several error flags at once, so the loop reads until GL_NO_ERROR. This prints
    // each error and leaves none behind to be blamed on a later call.
    for (GLenum error = GetError(); error != GL_NO_ERROR; error = GetError())
    {
        std::fprintf(stderr, "%s:%d: GL error 0x%04x after %s\n", file, line, error, call);
    }
}

}  // namespace varnholm::d3d9::gl
