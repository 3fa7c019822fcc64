/*
 * Translates Direct3D 9 render states into one GlPipelineState snapshot and pushes it to OpenGL
 * with as few calls as possible. Each Direct3D enumeration has a table, and Lookup turns a value
 * into its OpenGL enum, falling back to a neutral value when the value is out of range.
 * PipelineFromStates reads the device's render-state array and builds a complete snapshot.
 * GlPipelineCache::Apply compares that snapshot with the last one it sent and makes only the GL
 * calls whose inputs changed. Because of this, the cache has to be invalidated whenever anything
 * else changes the same GL state.
 */
#include "platform/d3d9/gl_pipeline.h"

#include "platform/d3d9/gl.h"

#include <iterator>

namespace varnholm::d3d9
{
namespace
{

// Direct3D values start at 1, so row i holds the value i+1.
constexpr GLenum kCompare[] = {
    GL_NEVER,     // D3DCMP_NEVER
    GL_LESS,      // D3DCMP_LESS
    GL_EQUAL,     // D3DCMP_EQUAL
    GL_LEQUAL,    // D3DCMP_LESSEQUAL
    GL_GREATER,   // D3DCMP_GREATER
    GL_NOTEQUAL,  // D3DCMP_NOTEQUAL
    GL_GEQUAL,    // D3DCMP_GREATEREQUAL
    GL_ALWAYS,    // D3DCMP_ALWAYS
};
// The assert ties the table length to the last enumeration value, so a missing or extra row fails
// the build.
static_assert(std::size(kCompare) == D3DCMP_ALWAYS, "one row per D3DCMPFUNC");

// PipelineFromStates rewrites a source factor of BOTHSRCALPHA or BOTHINVSRCALPHA before lookup.
// These two rows are therefore reached only when the destination factor is set to one of them.
constexpr GLenum kBlend[] = {
    GL_ZERO,                      // D3DBLEND_ZERO
    GL_ONE,                       // D3DBLEND_ONE
    GL_SRC_COLOR,                 // D3DBLEND_SRCCOLOR
    GL_ONE_MINUS_SRC_COLOR,       // D3DBLEND_INVSRCCOLOR
    GL_SRC_ALPHA,                 // D3DBLEND_SRCALPHA
    GL_ONE_MINUS_SRC_ALPHA,       // D3DBLEND_INVSRCALPHA
    GL_DST_ALPHA,                 // D3DBLEND_DESTALPHA
    GL_ONE_MINUS_DST_ALPHA,       // D3DBLEND_INVDESTALPHA
    GL_DST_COLOR,                 // D3DBLEND_DESTCOLOR
    GL_ONE_MINUS_DST_COLOR,       // D3DBLEND_INVDESTCOLOR
    GL_SRC_ALPHA_SATURATE,        // D3DBLEND_SRCALPHASAT
    GL_SRC_ALPHA,                 // D3DBLEND_BOTHSRCALPHA (source side; destination below)
    GL_ONE_MINUS_SRC_ALPHA,       // D3DBLEND_BOTHINVSRCALPHA (source side)
    GL_CONSTANT_COLOR,            // D3DBLEND_BLENDFACTOR
    GL_ONE_MINUS_CONSTANT_COLOR,  // D3DBLEND_INVBLENDFACTOR
};
static_assert(std::size(kBlend) == D3DBLEND_INVBLENDFACTOR, "one row per D3DBLEND");

constexpr GLenum kBlendOp[] = {
    GL_FUNC_ADD,               // D3DBLENDOP_ADD
    GL_FUNC_SUBTRACT,          // D3DBLENDOP_SUBTRACT
    GL_FUNC_REVERSE_SUBTRACT,  // D3DBLENDOP_REVSUBTRACT
    GL_MIN,                    // D3DBLENDOP_MIN
    GL_MAX,                    // D3DBLENDOP_MAX
};
static_assert(std::size(kBlendOp) == D3DBLENDOP_MAX, "one row per D3DBLENDOP");

// Direct3D's saturating operations (INCRSAT, DECRSAT) correspond to GL_INCR and GL_DECR. Its
// wrapping INCR and DECR correspond to the _WRAP variants.
constexpr GLenum kStencilOp[] = {
    GL_KEEP,       // D3DSTENCILOP_KEEP
    GL_ZERO,       // D3DSTENCILOP_ZERO
    GL_REPLACE,    // D3DSTENCILOP_REPLACE
    GL_INCR,       // D3DSTENCILOP_INCRSAT
    GL_DECR,       // D3DSTENCILOP_DECRSAT
    GL_INVERT,     // D3DSTENCILOP_INVERT
    GL_INCR_WRAP,  // D3DSTENCILOP_INCR
    GL_DECR_WRAP,  // D3DSTENCILOP_DECR
};
static_assert(std::size(kStencilOp) == D3DSTENCILOP_DECR, "one row per D3DSTENCILOP");

constexpr GLenum kPrimitive[] = {
    GL_POINTS,          // D3DPT_POINTLIST
    GL_LINES,           // D3DPT_LINELIST
    GL_LINE_STRIP,      // D3DPT_LINESTRIP
    GL_TRIANGLES,       // D3DPT_TRIANGLELIST
    GL_TRIANGLE_STRIP,  // D3DPT_TRIANGLESTRIP
    GL_TRIANGLE_FAN,    // D3DPT_TRIANGLEFAN
};
static_assert(std::size(kPrimitive) == D3DPT_TRIANGLEFAN, "one row per D3DPRIMITIVETYPE");

// Lookup turns 0 and anything above N into the fallback. For example, GlCompare(0) and
// GlCompare(9) both give GL_ALWAYS, while GlCompare(2) reads table[1], which is GL_LESS.
template <std::size_t N>
GLenum Lookup(const GLenum (&table)[N], DWORD value, GLenum fallback)
{
    return value >= 1 && value <= N ? table[value - 1] : fallback;
}

// Any Enable or Disable call made through here goes through GL_CHECK.
void SetEnabled(GLenum capability, bool enabled)
{
    if (enabled)
        GL_CHECK(Enable(capability));
    else
        GL_CHECK(Disable(capability));
}

}  // namespace

GLenum GlCompare(DWORD d3dCompare)
{
    return Lookup(kCompare, d3dCompare, GL_ALWAYS);
}
GLenum GlBlendFactor(DWORD d3dBlend)
{
    return Lookup(kBlend, d3dBlend, GL_ONE);
}
GLenum GlBlendEquation(DWORD d3dBlendOp)
{
    return Lookup(kBlendOp, d3dBlendOp, GL_FUNC_ADD);
}
GLenum GlStencilOp(DWORD d3dStencilOp)
{
    return Lookup(kStencilOp, d3dStencilOp, GL_KEEP);
}
GLenum GlPrimitive(DWORD d3dPrimitive)
{
    return Lookup(kPrimitive, d3dPrimitive, GL_POINTS);
}

// Counts the vertices a draw reads. For example, 10 triangles read 30 vertices as a list and 12 as
// a strip or fan, and 5 lines read 6 as a strip. An unknown primitive type gives 0.
UINT VertexCountOf(DWORD d3dPrimitive, UINT count)
{
    switch (d3dPrimitive)
    {
        case D3DPT_POINTLIST:
            return count;
        case D3DPT_LINELIST:
            return count * 2;
        case D3DPT_LINESTRIP:
            return count + 1;
        case D3DPT_TRIANGLELIST:
            return count * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN:
            return count + 2;
        default:
            return 0;
    }
}

GlPipelineState PipelineFromStates(const DeviceState& state, bool hasDepthBuffer, int depthBits)
{
    const auto& rs = state.render;
    GlPipelineState p;
    // Depth testing needs both a depth buffer and ZENABLE. Depth writes are turned off with the
    // test because OpenGL never updates depth while the test is disabled.
    p.depthTest = hasDepthBuffer && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    p.depthWrite = p.depthTest && rs[D3DRS_ZWRITEENABLE] != 0;
    p.depthFunc = GlCompare(rs[D3DRS_ZFUNC]);
    p.blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    // The blend fields are filled only while blending is on. Otherwise they keep their defaults
    // (ONE, ZERO, ADD), so changes to unused blend states never trigger GL calls.
    if (p.blend)
    {
        DWORD src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
        // A BOTH value overrides DESTBLEND. For example, SRCBLEND set to BOTHSRCALPHA gives
        // SRC_ALPHA and ONE_MINUS_SRC_ALPHA whatever DESTBLEND holds.
        if (src == D3DBLEND_BOTHSRCALPHA)
        {
            src = D3DBLEND_SRCALPHA;
            dst = D3DBLEND_INVSRCALPHA;
        }
        if (src == D3DBLEND_BOTHINVSRCALPHA)
        {
            src = D3DBLEND_INVSRCALPHA;
            dst = D3DBLEND_SRCALPHA;
        }
        p.srcColor = GlBlendFactor(src);
        p.dstColor = GlBlendFactor(dst);
        p.colorEquation = GlBlendEquation(rs[D3DRS_BLENDOP]);
        // Without separate alpha blending, the alpha factors copy the colour ones, so
        // BlendFuncSeparate acts as a plain BlendFunc.
        if (rs[D3DRS_SEPARATEALPHABLENDENABLE])
        {
            p.srcAlpha = GlBlendFactor(rs[D3DRS_SRCBLENDALPHA]);
            p.dstAlpha = GlBlendFactor(rs[D3DRS_DESTBLENDALPHA]);
            p.alphaEquation = GlBlendEquation(rs[D3DRS_BLENDOPALPHA]);
        }
        else
        {
            p.srcAlpha = p.srcColor;
            p.dstAlpha = p.dstColor;
            p.alphaEquation = p.colorEquation;
        }
        // The factor stays packed as an ARGB DWORD; Apply unpacks it into floats.
        p.blendFactor = rs[D3DRS_BLENDFACTOR];
    }
    // The image is stored top row first, which mirrors the winding OpenGL
    // sees: Direct3D's clockwise front faces arrive counter-clockwise.
    p.cull = rs[D3DRS_CULLMODE] != D3DCULL_NONE;
    // With CULLMODE set to NONE, cull is false, but cullFace is still set (to GL_BACK), so the
    // snapshot stays fully defined.
    p.cullFace = rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK;
    p.polygonMode = rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                    : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                              : GL_FILL;
    const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
    // Bit 0 is red, 1 green, 2 blue and 3 alpha. For example, a mask of 0x7 writes RGB but not
    // alpha.
    for (int i = 0; i < 4; ++i)
        p.colorMask[i] = (mask >> i) & 1;
    p.stencil = rs[D3DRS_STENCILENABLE] != 0;
    if (p.stencil)
    {
        p.stencilFunc = GlCompare(rs[D3DRS_STENCILFUNC]);
        p.stencilRef = static_cast<GLint>(rs[D3DRS_STENCILREF]);
        p.stencilMask = rs[D3DRS_STENCILMASK];
        p.stencilWriteMask = rs[D3DRS_STENCILWRITEMASK];
        p.stencilFail = GlStencilOp(rs[D3DRS_STENCILFAIL]);
        p.stencilDepthFail = GlStencilOp(rs[D3DRS_STENCILZFAIL]);
        p.stencilPass = GlStencilOp(rs[D3DRS_STENCILPASS]);
    }
    p.scissor = rs[D3DRS_SCISSORTESTENABLE] != 0;
    p.slopeBias = StateFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
    // The constant bias is scaled by 2^depthBits. For example, a bias of 0.0001 with 24 depth bits
    // becomes 0.0001 * 16777216, about 1677.7 OpenGL units.
    p.constantBias = StateFloat(rs[D3DRS_DEPTHBIAS]) * static_cast<float>(1u << depthBits);
    return p;
}

// While valid_ is false, every group is sent. Afterwards current_ mirrors what OpenGL holds, so
// later calls send only the differences.
void GlPipelineCache::Apply(const GlPipelineState& w)
{
    const GlPipelineState& c = current_;
    const bool all = !valid_;
    if (all || w.depthTest != c.depthTest)
        SetEnabled(GL_DEPTH_TEST, w.depthTest);
    if (all || w.depthWrite != c.depthWrite)
        GL_CHECK(DepthMask(w.depthWrite ? GL_TRUE : GL_FALSE));
    if (all || w.depthFunc != c.depthFunc)
        GL_CHECK(DepthFunc(w.depthFunc));
    if (all || w.blend != c.blend)
        SetEnabled(GL_BLEND, w.blend);
    // One GL call sets all four factors, so a change in any of them resends the whole set.
    if (all || w.srcColor != c.srcColor || w.dstColor != c.dstColor || w.srcAlpha != c.srcAlpha ||
        w.dstAlpha != c.dstAlpha)
        GL_CHECK(BlendFuncSeparate(w.srcColor, w.dstColor, w.srcAlpha, w.dstAlpha));
    if (all || w.colorEquation != c.colorEquation || w.alphaEquation != c.alphaEquation)
        GL_CHECK(BlendEquationSeparate(w.colorEquation, w.alphaEquation));
    if (all || w.blendFactor != c.blendFactor)
    {
        const GLuint f = w.blendFactor;
        // A D3DCOLOR is ARGB. For example, 0x80FF0000 gives red 1.0, green 0, blue 0 and alpha
        // 128/255, about 0.502.
        GL_CHECK(BlendColor(((f >> 16) & 0xFF) / 255.0f, ((f >> 8) & 0xFF) / 255.0f, (f & 0xFF) / 255.0f,
                            ((f >> 24) & 0xFF) / 255.0f));
    }
    if (all || w.cull != c.cull)
        SetEnabled(GL_CULL_FACE, w.cull);
    if (all || w.cullFace != c.cullFace)
        GL_CHECK(CullFace(w.cullFace));
    if (all || w.polygonMode != c.polygonMode)
        GL_CHECK(PolygonMode(GL_FRONT_AND_BACK, w.polygonMode));
    if (all || w.colorMask[0] != c.colorMask[0] || w.colorMask[1] != c.colorMask[1] ||
        w.colorMask[2] != c.colorMask[2] || w.colorMask[3] != c.colorMask[3])
        GL_CHECK(ColorMask(w.colorMask[0], w.colorMask[1], w.colorMask[2], w.colorMask[3]));
    if (all || w.stencil != c.stencil)
        SetEnabled(GL_STENCIL_TEST, w.stencil);
    // GL_FRONT_AND_BACK gives both faces the same stencil test, because the snapshot holds only
    // one set of stencil fields.
    if (all || w.stencilFunc != c.stencilFunc || w.stencilRef != c.stencilRef ||
        w.stencilMask != c.stencilMask)
        GL_CHECK(StencilFuncSeparate(GL_FRONT_AND_BACK, w.stencilFunc, w.stencilRef, w.stencilMask));
    if (all || w.stencilWriteMask != c.stencilWriteMask)
        GL_CHECK(StencilMask(w.stencilWriteMask));
    if (all || w.stencilFail != c.stencilFail || w.stencilDepthFail != c.stencilDepthFail ||
        w.stencilPass != c.stencilPass)
        GL_CHECK(StencilOpSeparate(GL_FRONT_AND_BACK, w.stencilFail, w.stencilDepthFail, w.stencilPass));
    if (all || w.scissor != c.scissor)
        SetEnabled(GL_SCISSOR_TEST, w.scissor);
    // Polygon offset is enabled only while either bias is non-zero. Comparing this derived flag
    // means that moving from one non-zero bias to another does not toggle the enable.
    const bool offset = w.slopeBias != 0.0f || w.constantBias != 0.0f;
    const bool hadOffset = c.slopeBias != 0.0f || c.constantBias != 0.0f;
    if (all || offset != hadOffset)
        SetEnabled(GL_POLYGON_OFFSET_FILL, offset);
    if (all || w.slopeBias != c.slopeBias || w.constantBias != c.constantBias)
        GL_CHECK(PolygonOffset(w.slopeBias, w.constantBias));
    // The snapshot is stored only after every call has been made, so it never describes state that
    // was not sent.
    current_ = w;
    valid_ = true;
}

}  // namespace varnholm::d3d9
