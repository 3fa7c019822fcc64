#pragma once
// Faults the engine must survive, injected by tests through platform/testing.
// Production code only reads these values; nothing sets them but the seam.
// Also what the devices did that tests may count: production code only adds
// to those counts.

#include <atomic>
#include <cstdint>

#include "d3d9types.h"

namespace varnholm::d3d9
{

struct InjectedFaults
{
    bool noGraphics = false;  // Direct3DCreate9 finds no OpenGL 3.3 core context
    D3DMULTISAMPLE_TYPE refusedMultisample = D3DMULTISAMPLE_NONE;  // CreateDevice refuses this type
    bool refuseMultisample = false;
    UINT bufferMemory = 0;  // when not 0, larger vertex and index buffers are out of memory
};

InjectedFaults& Faults();

// Reset calls on any device of the process. Constant-initialised and never
// destroyed, so it can be read until the process ends.
extern constinit std::atomic<std::uint32_t> ResetCalls;

// Texel bytes textures of any device handed to OpenGL, and read back from it.
extern constinit std::atomic<std::uint64_t> TexelBytesUploaded;
extern constinit std::atomic<std::uint64_t> TexelBytesReadBack;

}  // namespace varnholm::d3d9
