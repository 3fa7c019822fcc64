/*
 * Builds the device's state shadow as it stands on a new or reset device, and sorts render states
 * by how a change to them reaches the generated fixed-function programs. DefaultDeviceState fills
 * render, stage and sampler states, the transforms and the viewport from the tables and rules
 * below. GroupOfRenderState names the UniformGroup a render state feeds; that group indexes the
 * per-group change counters that the device bumps and that each FixedFunctionProgram compares
 * against its own. RenderStateShapesProgram picks out the states whose value changes the program's
 * code instead, so a change to one means a different program rather than new uniforms.
 */
#include "platform/d3d9/device_state.h"

#include <utility>

namespace varnholm::d3d9
{
namespace
{

// Render states hold floats as their raw bit pattern in a DWORD, so F(1.0f) gives 0x3F800000 and
// not 1.
constexpr DWORD F(float value)
{
    return std::bit_cast<DWORD>(value);
}

// Direct3D 9's documented render-state defaults, except D3DRS_ZENABLE which
// depends on the presentation parameters.
constexpr std::pair<D3DRENDERSTATETYPE, DWORD> kRenderDefaults[] = {
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_ZWRITEENABLE, TRUE},
    {D3DRS_ALPHATESTENABLE, FALSE},
    {D3DRS_LASTPIXEL, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_ONE},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO},
    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_ALPHAREF, 0},
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
    {D3DRS_DITHERENABLE, FALSE},
    {D3DRS_ALPHABLENDENABLE, FALSE},
    {D3DRS_FOGENABLE, FALSE},
    {D3DRS_SPECULARENABLE, FALSE},
    {D3DRS_FOGCOLOR, 0},
    {D3DRS_FOGTABLEMODE, D3DFOG_NONE},
    {D3DRS_FOGSTART, F(0.0f)},
    {D3DRS_FOGEND, F(1.0f)},
    {D3DRS_FOGDENSITY, F(1.0f)},
    {D3DRS_RANGEFOGENABLE, FALSE},
    {D3DRS_STENCILENABLE, FALSE},
    {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_STENCILREF, 0},
    {D3DRS_STENCILMASK, 0xFFFFFFFF},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
    {D3DRS_CLIPPING, TRUE},
    {D3DRS_LIGHTING, TRUE},
    {D3DRS_AMBIENT, 0},
    {D3DRS_FOGVERTEXMODE, D3DFOG_NONE},
    {D3DRS_COLORVERTEX, TRUE},
    {D3DRS_LOCALVIEWER, TRUE},
    {D3DRS_NORMALIZENORMALS, FALSE},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
    {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
    {D3DRS_CLIPPLANEENABLE, 0},
    {D3DRS_POINTSIZE, F(1.0f)},
    {D3DRS_POINTSIZE_MIN, F(1.0f)},
    {D3DRS_POINTSPRITEENABLE, FALSE},
    {D3DRS_POINTSCALEENABLE, FALSE},
    {D3DRS_POINTSCALE_A, F(1.0f)},
    {D3DRS_POINTSCALE_B, F(0.0f)},
    {D3DRS_POINTSCALE_C, F(0.0f)},
    {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
    {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF},
    {D3DRS_PATCHEDGESTYLE, 0},
    {D3DRS_DEBUGMONITORTOKEN, 0xbaadcafe},
    {D3DRS_POINTSIZE_MAX, F(64.0f)},
    {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
    {D3DRS_COLORWRITEENABLE, 0x0000000F},
    {D3DRS_TWEENFACTOR, F(0.0f)},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_POSITIONDEGREE, 3},
    {D3DRS_NORMALDEGREE, 1},
    {D3DRS_SCISSORTESTENABLE, FALSE},
    {D3DRS_SLOPESCALEDEPTHBIAS, F(0.0f)},
    {D3DRS_ANTIALIASEDLINEENABLE, FALSE},
    {D3DRS_MINTESSELLATIONLEVEL, F(1.0f)},
    {D3DRS_MAXTESSELLATIONLEVEL, F(1.0f)},
    {D3DRS_ADAPTIVETESS_X, F(0.0f)},
    {D3DRS_ADAPTIVETESS_Y, F(0.0f)},
    {D3DRS_ADAPTIVETESS_Z, F(1.0f)},
    {D3DRS_ADAPTIVETESS_W, F(0.0f)},
    {D3DRS_ENABLEADAPTIVETESSELLATION, FALSE},
    {D3DRS_TWOSIDEDSTENCILMODE, FALSE},
    {D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_COLORWRITEENABLE1, 0x0000000F},
    {D3DRS_COLORWRITEENABLE2, 0x0000000F},
    {D3DRS_COLORWRITEENABLE3, 0x0000000F},
    {D3DRS_BLENDFACTOR, 0xFFFFFFFF},
    {D3DRS_SRGBWRITEENABLE, 0},
    {D3DRS_DEPTHBIAS, F(0.0f)},
    {D3DRS_SEPARATEALPHABLENDENABLE, FALSE},
    {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
    {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
    {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
};

// Render states read as uniforms by the generated programs.
constexpr std::pair<D3DRENDERSTATETYPE, UniformGroup> kUniformStates[] = {
    {D3DRS_AMBIENT, UniformGroup::Lights},       {D3DRS_TEXTUREFACTOR, UniformGroup::Pixel},
    {D3DRS_FOGCOLOR, UniformGroup::Pixel},       {D3DRS_FOGSTART, UniformGroup::Pixel},
    {D3DRS_FOGEND, UniformGroup::Pixel},         {D3DRS_FOGDENSITY, UniformGroup::Pixel},
    {D3DRS_ALPHAREF, UniformGroup::Pixel},       {D3DRS_POINTSIZE, UniformGroup::Points},
    {D3DRS_POINTSIZE_MIN, UniformGroup::Points}, {D3DRS_POINTSIZE_MAX, UniformGroup::Points},
    {D3DRS_POINTSCALE_A, UniformGroup::Points},  {D3DRS_POINTSCALE_B, UniformGroup::Points},
    {D3DRS_POINTSCALE_C, UniformGroup::Points},
};

// Render states that change the generated program's code.
constexpr D3DRENDERSTATETYPE kProgramStates[] = {
    D3DRS_LIGHTING,
    D3DRS_SPECULARENABLE,
    D3DRS_FOGENABLE,
    D3DRS_FOGTABLEMODE,
    D3DRS_FOGVERTEXMODE,
    D3DRS_RANGEFOGENABLE,
    D3DRS_COLORVERTEX,
    D3DRS_LOCALVIEWER,
    D3DRS_NORMALIZENORMALS,
    D3DRS_DIFFUSEMATERIALSOURCE,
    D3DRS_SPECULARMATERIALSOURCE,
    D3DRS_AMBIENTMATERIALSOURCE,
    D3DRS_EMISSIVEMATERIALSOURCE,
    D3DRS_ALPHATESTENABLE,
    D3DRS_ALPHAFUNC,
    D3DRS_POINTSPRITEENABLE,
    D3DRS_POINTSCALEENABLE,
};

}  // namespace

// Value-initialisation zeroes all sixteen entries, so only the diagonal has to be set.
D3DMATRIX IdentityMatrix()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// A white directional light shining along +z. Position, range, attenuation, specular and ambient
// stay zero from the value-initialisation.
D3DLIGHT9 DefaultLight()
{
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = {0.0f, 0.0f, 1.0f};
    return light;
}

DeviceState DefaultDeviceState(bool depthEnabled, UINT width, UINT height)
{
    DeviceState state;
    for (const auto& [type, value] : kRenderDefaults)
        state.render[type] = value;
    // Depth testing starts on only when a depth buffer was asked for, since this state's default
    // depends on the presentation parameters.
    state.render[D3DRS_ZENABLE] = depthEnabled ? D3DZB_TRUE : D3DZB_FALSE;
    for (DWORD stage = 0; stage < kStageCount; ++stage)
    {
        auto& s = state.stage[stage];
        // Only stage 0 does any work by default, modulating the texture with the current colour.
        // Each later stage is disabled, so the stage cascade stops after stage 0.
        s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        // Stage 0 alpha takes the texture's alpha unchanged.
        s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage reads the texture coordinate set with its own index, so stage 2 reads set 2.
        s[D3DTSS_TEXCOORDINDEX] = stage;
        s[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        s[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        s[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    // Every sampler wraps on all three axes and point-samples without mipmapping.
    for (auto& sampler : state.sampler)
    {
        sampler[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        sampler[D3DSAMP_MAXANISOTROPY] = 1;
    }
    // World, view and projection all start as identity, as does each texture stage's matrix.
    state.world = state.view = state.projection = IdentityMatrix();
    state.texture.fill(IdentityMatrix());
    // The viewport covers the whole back buffer with a depth range of 0 to 1; for 800 by 600 this
    // gives {0, 0, 800, 600, 0, 1}.
    state.viewport = {0, 0, width, height, 0.0f, 1.0f};
    return state;
}

// Linear search of the short table. UniformGroup::Count means the state is read by no uniform, so
// D3DRS_FOGEND gives Pixel while D3DRS_CULLMODE gives Count.
UniformGroup GroupOfRenderState(DWORD state)
{
    for (const auto& [type, group] : kUniformStates)
    {
        if (type == state)
            return group;
    }
    return UniformGroup::Count;
}

// D3DRS_ALPHAFUNC is listed here but D3DRS_ALPHAREF is not. The comparison is built into the code,
// while the reference value only feeds a uniform.
bool RenderStateShapesProgram(DWORD state)
{
    for (D3DRENDERSTATETYPE type : kProgramStates)
    {
        if (type == state)
            return true;
    }
    return false;
}

}  // namespace varnholm::d3d9
