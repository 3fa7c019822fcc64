// Setting and reading the device's state shadow. Setters only record values
// and mark what the next draw has to refresh; nothing here calls OpenGL.

#include "platform/d3d9/device.h"
#include "platform/d3d9/resources.h"

#include <cmath>
#include <cstring>

namespace varnholm::d3d9
{

// Out-of-range states are refused. A value equal to the one held returns early, so nothing is
// marked dirty. Otherwise the value is recorded and the refresh it needs is marked. A state with a
// uniform group touches that group; Count means it has none. A state that shapes the program sets
// programDirty_. Every changed state sets pipelineDirty_.
HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if (state >= kRenderStateCount)
        return D3DERR_INVALIDCALL;
    if (state_.render[state] == value)
        return D3D_OK;
    state_.render[state] = value;
    const UniformGroup group = GroupOfRenderState(state);
    if (group != UniformGroup::Count)
        Touch(group);
    if (RenderStateShapesProgram(state))
        programDirty_ = true;
    pipelineDirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (value == nullptr || state >= kRenderStateCount)
        return D3DERR_INVALIDCALL;
    *value = state_.render[state];
    return D3D_OK;
}

// All states of one sampler share a single dirty bit. For example, changing any state of sampler 3
// sets bit 3 (value 8) in dirtySamplers_.
HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    if (sampler >= kSamplerCount || type >= kSamplerStateCount)
        return D3DERR_INVALIDCALL;
    if (state_.sampler[sampler][type] == value)
        return D3D_OK;
    state_.sampler[sampler][type] = value;
    dirtySamplers_ |= 1u << sampler;
    return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
    if (value == nullptr || sampler >= kSamplerCount || type >= kSamplerStateCount)
        return D3DERR_INVALIDCALL;
    *value = state_.sampler[sampler][type];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (stage >= kStageCount || type >= kStageStateCount)
        return D3DERR_INVALIDCALL;
    if (state_.stage[stage][type] == value)
        return D3D_OK;
    state_.stage[stage][type] = value;
    // D3DTSS_CONSTANT only touches the Pixel uniform group. Every other stage state sets
    // programDirty_ instead.
    if (type == D3DTSS_CONSTANT)
        Touch(UniformGroup::Pixel);
    else
        programDirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    if (value == nullptr || stage >= kStageCount || type >= kStageStateCount)
        return D3DERR_INVALIDCALL;
    *value = state_.stage[stage][type];
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    if (stage >= kStageCount)
        return D3D_OK;  // vertex-texture samplers are not drawn from
    // Null unbinds the stage. An object that StorageOf does not recognise as one of this
    // implementation's 2D or cube textures is refused.
    if (texture != nullptr && StorageOf(texture) == nullptr)
        return D3DERR_INVALIDCALL;
    if (textures_[stage] == texture)
        return D3D_OK;
    // Only two changes set programDirty_: a stage gaining or losing a texture, or switching
    // between 2D and cube. Replacing one 2D texture with another leaves the program flag alone.
    const bool wasCube = textures_[stage] != nullptr && textures_[stage]->GetType() == D3DRTYPE_CUBETEXTURE;
    const bool isCube = texture != nullptr && texture->GetType() == D3DRTYPE_CUBETEXTURE;
    if ((textures_[stage] == nullptr) != (texture == nullptr) || wasCube != isCube)
        programDirty_ = true;
    HoldReference(textures_[stage], texture);
    return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture)
{
    if (texture == nullptr || stage >= kStageCount)
        return D3DERR_INVALIDCALL;
    *texture = textures_[stage];
    // The caller receives its own reference and must Release it. An empty stage yields null
    // without an AddRef.
    if (*texture != nullptr)
        (*texture)->AddRef();
    return D3D_OK;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    if (matrix == nullptr)
        return D3DERR_INVALIDCALL;
    if (state == D3DTS_WORLD)
    {
        state_.world = *matrix;
        Touch(UniformGroup::Transforms);
    }
    else if (state == D3DTS_VIEW)
    {
        state_.view = *matrix;
        Touch(UniformGroup::Transforms);
        Touch(UniformGroup::Lights);  // lights are handed to the programs in view space
    }
    else if (state == D3DTS_PROJECTION)
    {
        state_.projection = *matrix;
        Touch(UniformGroup::Transforms);
    }
    else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7)
    {
        state_.texture[state - D3DTS_TEXTURE0] = *matrix;
        Touch(UniformGroup::TextureTransforms);
    }
    else if (state > 511)
    {
        // Values above 511 are refused. Unstored values up to 511, such as D3DTS_WORLDMATRIX(1) =
        // 257, fall through and succeed without being kept.
        return D3DERR_INVALIDCALL;
    }
    // Further world matrices serve vertex blending, which the fixed-function path does not draw.
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    if (matrix == nullptr)
        return D3DERR_INVALIDCALL;
    // Reads mirror SetTransform. The unstored world matrices 257 to 511 read back as identity,
    // whatever was set. Any other unknown value is refused.
    if (state == D3DTS_WORLD)
        *matrix = state_.world;
    else if (state == D3DTS_VIEW)
        *matrix = state_.view;
    else if (state == D3DTS_PROJECTION)
        *matrix = state_.projection;
    else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7)
        *matrix = state_.texture[state - D3DTS_TEXTURE0];
    else if (state > 256 && state <= 511)
        *matrix = IdentityMatrix();
    else
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* material)
{
    if (material == nullptr)
        return D3DERR_INVALIDCALL;
    state_.material = *material;
    Touch(UniformGroup::Material);
    return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* material)
{
    if (material == nullptr)
        return D3DERR_INVALIDCALL;
    *material = state_.material;
    return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* light)
{
    // Only the types from point through directional pass. Point and spot lights also need a range
    // that is neither negative nor NaN; a directional light's range is not checked.
    if (light == nullptr || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL)
        return D3DERR_INVALIDCALL;
    if (light->Type != D3DLIGHT_DIRECTIONAL && (light->Range < 0.0f || std::isnan(light->Range)))
        return D3DERR_INVALIDCALL;
    // A new index gets a disabled slot holding the light. An existing slot keeps its enabled flag
    // and takes the new parameters. Only a type change on an enabled light sets programDirty_; any
    // other change just touches the Lights group.
    auto [slot, inserted] = state_.lights.try_emplace(index, LightSlot{*light, false});
    if (!inserted)
    {
        if (slot->second.light.Type != light->Type && slot->second.enabled)
            programDirty_ = true;
        slot->second.light = *light;
    }
    Touch(UniformGroup::Lights);
    return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light)
{
    if (light == nullptr)
        return D3DERR_INVALIDCALL;
    const auto slot = state_.lights.find(index);
    if (slot == state_.lights.end())
        return D3DERR_INVALIDCALL;
    *light = slot->second.light;
    return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable)
{
    // Enabling an index that was never set creates it with DefaultLight(). Disabling an unknown
    // index succeeds without creating a slot.
    auto slot = state_.lights.find(index);
    if (slot == state_.lights.end())
    {
        if (!enable)
            return D3D_OK;
        slot = state_.lights.emplace(index, LightSlot{DefaultLight(), false}).first;
    }
    const bool on = enable != FALSE;
    if (slot->second.enabled == on)
        return D3D_OK;
    if (on)
    {
        // Enabled lights are counted across the whole map. With kMaxActiveLights already on, a
        // further enable is refused and the slot stays disabled. Re-enabling a light that is
        // already on returned earlier, so it never reaches this limit.
        std::size_t active = 0;
        for (const auto& [i, s] : state_.lights)
            active += s.enabled ? 1 : 0;
        // The device lights with at most eight lights at once.
        if (active >= kMaxActiveLights)
            return D3DERR_INVALIDCALL;
    }
    slot->second.enabled = on;
    programDirty_ = true;
    Touch(UniformGroup::Lights);
    return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable)
{
    if (enable == nullptr)
        return D3DERR_INVALIDCALL;
    const auto slot = state_.lights.find(index);
    if (slot == state_.lights.end())
        return D3DERR_INVALIDCALL;
    // Direct3D answers 128 rather than 1 for an enabled light.
    *enable = slot->second.enabled ? 128 : FALSE;
    return D3D_OK;
}

}  // namespace varnholm::d3d9
