#pragma once
// How the effect framework draws with its own programs: it links GLSL
// programs itself (reading vertex attributes at the slots of vertex_layout.h)
// and has the device use one in place of the fixed-function pipeline. Render
// states, textures, samplers and vertex streams still come from the device.

#include "d3d9.h"

#include <GL/glcorearb.h>

#include <string>

namespace varnholm::d3d9
{

// Makes the device's OpenGL context current, for the caller's own GL calls
// (linking, uniforms). False when `device` is null.
bool MakeDeviceCurrent(IDirect3DDevice9* device);

// Draws that follow use `program` (0 returns to the fixed-function pipeline).
// The caller keeps the program alive while it is in use.
void UseEffectProgram(IDirect3DDevice9* device, GLuint program);

// A program the device linked from one vertex and one fragment text.
struct LinkedProgram
{
    GLuint id = 0;    // 0 when the text does not compile or link
    std::string log;  // then the compiler's or linker's message
    // Who set the uniform values the program holds, for callers that share
    // it; the device never reads it.
    const void* lastUser = nullptr;
};

// Compiles and links the two texts once per device: later calls with the same
// texts answer with the same program, or the same failure, without building
// again. The program belongs to the device and lives as long as it; null
// when `device` is null.
LinkedProgram* LinkOnce(IDirect3DDevice9* device, const std::string& vertex, const std::string& fragment);

}  // namespace varnholm::d3d9
