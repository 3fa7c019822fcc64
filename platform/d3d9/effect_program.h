#pragma once
// How the effect framework draws with its own programs: it links GLSL
// programs itself (reading vertex attributes at the slots of vertex_layout.h)
// and has the device use one in place of the fixed-function pipeline. Render
// states, textures, samplers and vertex streams still come from the device.

#include "d3d9.h"

#include <GL/glcorearb.h>

namespace varnholm::d3d9
{

// Makes the device's OpenGL context current, for the caller's own GL calls
// (linking, uniforms). False when `device` is null.
bool MakeDeviceCurrent(IDirect3DDevice9* device);

// Draws that follow use `program` (0 returns to the fixed-function pipeline).
// The caller keeps the program alive while it is in use.
void UseEffectProgram(IDirect3DDevice9* device, GLuint program);

}  // namespace varnholm::d3d9
