#pragma once
// Fixed pipeline state of OpenGL (depth, blending, culling, stencil, masks,
// polygon offset) derived from Direct3D render states, and the one place
// that knows what OpenGL holds so redundant calls are filtered.

#include "platform/d3d9/device_state.h"

#include <GL/glcorearb.h>

namespace varnholm::d3d9
{

struct GlPipelineState
{
    bool depthTest = false;
    bool depthWrite = true;
    GLenum depthFunc = GL_LEQUAL;
    bool blend = false;
    GLenum srcColor = GL_ONE, dstColor = GL_ZERO, srcAlpha = GL_ONE, dstAlpha = GL_ZERO;
    GLenum colorEquation = GL_FUNC_ADD, alphaEquation = GL_FUNC_ADD;
    GLuint blendFactor = 0xFFFFFFFF;
    bool cull = true;
    GLenum cullFace = GL_BACK;
    GLenum polygonMode = GL_FILL;
    bool colorMask[4] = {true, true, true, true};
    bool stencil = false;
    GLenum stencilFunc = GL_ALWAYS;
    GLint stencilRef = 0;
    GLuint stencilMask = 0xFFFFFFFF, stencilWriteMask = 0xFFFFFFFF;
    GLenum stencilFail = GL_KEEP, stencilDepthFail = GL_KEEP, stencilPass = GL_KEEP;
    bool scissor = false;
    float slopeBias = 0.0f, constantBias = 0.0f;

    bool operator==(const GlPipelineState&) const = default;
};

// What Direct3D's render states ask of OpenGL. `depthBits` scales the
// constant depth bias from Direct3D's 0..1 units to OpenGL's smallest steps.
GlPipelineState PipelineFromStates(const DeviceState& state, bool hasDepthBuffer, int depthBits);

// Translations, one table per enumeration (row per Direct3D value).
GLenum GlCompare(DWORD d3dCompare);
GLenum GlBlendFactor(DWORD d3dBlend);
GLenum GlBlendEquation(DWORD d3dBlendOp);
GLenum GlStencilOp(DWORD d3dStencilOp);
GLenum GlPrimitive(DWORD d3dPrimitive);
// Vertices a draw of `count` primitives reads.
UINT VertexCountOf(DWORD d3dPrimitive, UINT primitiveCount);

class GlPipelineCache
{
public:
    void Apply(const GlPipelineState& wanted);
    // Forget what OpenGL holds (after foreign code changed it).
    void Invalidate() { valid_ = false; }
    // Scissor and colour mask are changed by Clear and Present; they call this.
    void ForgetMasks() { valid_ = false; }

private:
    GlPipelineState current_;
    bool valid_ = false;
};

}  // namespace varnholm::d3d9
