#pragma once
// OpenGL 3.3 core contexts over SDL, and what the implementation can do.

#include <SDL2/SDL.h>

namespace varnholm::d3d9
{

struct GlCapabilities
{
    int maxSamples = 0;
    int maxTextureSize = 0;
    float maxPointSize = 1.0f;
    bool compressedTextures = false;
};

// Makes a 3.3 core context on `window` (an SDL_WINDOW_OPENGL window), makes it
// current and loads the entry points; null on failure.
SDL_GLContext CreateCoreContext(SDL_Window* window);

// Whether a 3.3 core context can be made at all; fills `caps` when it can.
// Needs the SDL video subsystem.
bool ProbeOpenGl(GlCapabilities& caps);

}  // namespace varnholm::d3d9
