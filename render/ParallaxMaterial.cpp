/*
 * Sets up and feeds the parallax effect material. Init compiles the effect for its light
 * combinations into slots_ and registers the material's names and light types. ReadHandles then
 * fetches parameter handles from the first slot's effect, called from SetObjectParameters whenever
 * the handles are marked stale. Each draw of a layer goes through SetObjectParameters, which
 * prepares the light groups and sets the matrices, eye position, maps, offset bias and specular
 * power of that layer.
 */
#include "render/ParallaxMaterial.h"

#include "render/DrawContext.h"
#include "render/EngineOptions.h"
#include "render/MaterialSet.h"
#include "render/Texture.h"

namespace
{

// Passed to BuildPermutations as its two budgets.
constexpr int32_t kLightBudget = 3;
constexpr int32_t kShaderBudget = 11;
// Used when the set has no "OffsetBias" property.
constexpr float kDefaultOffsetBias = 0.01f;

const VertexFormat& ParallaxVertexFormat()
{
    // Built once on first use; the offsets pack the seven elements into 72 bytes of stream 0.
    static const VertexFormat format = []
    {
        constexpr BYTE kDefault = D3DDECLMETHOD_DEFAULT;
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_POSITION, 0},
            {0, 12, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_NORMAL, 0},
            {0, 24, D3DDECLTYPE_FLOAT2, kDefault, D3DDECLUSAGE_TEXCOORD, 0},
            {0, 32, D3DDECLTYPE_FLOAT2, kDefault, D3DDECLUSAGE_TEXCOORD, 1},
            {0, 40, D3DDECLTYPE_FLOAT2, kDefault, D3DDECLUSAGE_TEXCOORD, 2},
            {0, 48, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_TANGENT, 0},
            {0, 60, D3DDECLTYPE_FLOAT3, kDefault, D3DDECLUSAGE_BINORMAL, 0},
            D3DDECL_END(),
        };
        VertexFormat out;
        out.SetElements(elements);
        return out;
    }();
    return format;
}

LightTypeSpec UpToThreeLights()
{
    // Allows from 0 to 3 lights of the type it is inserted under.
    LightTypeSpec lightType;
    lightType.startCount = 0;
    lightType.maximumCount = 3;
    return lightType;
}

IDirect3DBaseTexture9* MapTexture(const TextureBinding& map)
{
    // A binding without a texture gives null, so the effect's texture parameter is left unbound.
    return map.texture != nullptr ? map.texture->GetD3DTexture() : nullptr;
}

}  // namespace

ParallaxMaterial::ParallaxMaterial(EffectManager& manager) : EffectMaterial(manager) {}

bool ParallaxMaterial::Init()
{
    // The base Init runs first, and pool registration runs whatever it returned; both must
    // succeed.
    const bool materialRegistered = EffectMaterial::Init();
    if (!poolHolder_.Register() || !materialRegistered)
        return false;

    EffectDescriptor base;
    base.alwaysCompile = TheEngineOptions.alwaysCompileEffects;
    base.saveCompiled = TheEngineOptions.saveCompiledEffects;
    // Resolved in the manager's search path: its folders, then its archive locations.
    base.source = FileRef("Parallax_T.fx");
    base.source.kinds = FileRef::KindDisk | FileRef::KindArchive;
    base.poolHolder = &poolHolder_;

    LightTypeTable types;
    types.Insert("DIR", UpToThreeLights());
    types.Insert("POINT", UpToThreeLights());
    // A build with no valid technique counts as failure even when BuildPermutations itself
    // succeeded.
    if (!BuildPermutations(slots_, base, 0, types, kLightBudget, kShaderBudget) || techniqueNames_.count == 0)
        return false;

    lightTypes_.Insert("DIR");
    lightTypes_.Insert("POINT");
    nameTable_.Insert("Bump", 130);
    nameTable_.Insert("Parallax", 100);
    return true;
}

const VertexFormat& ParallaxMaterial::GetVertexFormat() const
{
    return ParallaxVertexFormat();
}

ID3DXEffect* ParallaxMaterial::FirstEffect() const
{
    return slots_.Count() > 0 && slots_[0] ? slots_[0]->GetD3DEffect() : nullptr;
}

bool ParallaxMaterial::ReadHandles()
{
    ID3DXEffect* effect = FirstEffect();
    if (effect == nullptr)
        return false;
    // A parameter the effect lacks gives a null handle, which SetObjectParameters skips.
    worldViewProj_ = effect->GetParameterByName(nullptr, "WorldViewProj");
    worldView_ = effect->GetParameterByName(nullptr, "WorldView");
    eyePosition_ = effect->GetParameterByName(nullptr, "EyePosition");
    diffuseMap_ = effect->GetParameterByName(nullptr, "DiffuseMap");
    normalMap_ = effect->GetParameterByName(nullptr, "NormalMap");
    specularMap_ = effect->GetParameterByName(nullptr, "SpecularMap");
    offsetBias_ = effect->GetParameterByName(nullptr, "OffsetBias");
    specularPower_ = effect->GetParameterByName(nullptr, "SpecularPower");
    ReadLightHandles(effect);
    // Handles are read again only after something marks them stale.
    handlesStale_ = false;
    return true;
}

bool ParallaxMaterial::SetObjectParameters(MaterialSet* set, int32_t layer, int32_t& passCount)
{
    // Zeroed first so every failure reports no passes; set_ and layer_ are kept even then.
    passCount = 0;
    set_ = set;
    layer_ = layer;
    ID3DXEffect* effect = FirstEffect();
    // Frames still draw after a failed restore: without its effects the material draws nothing.
    if (set == nullptr || set->drawContext == nullptr || effect == nullptr)
    {
        ClearGroups();
        return false;
    }
    if (handlesStale_ && !ReadHandles())
        return false;
    const Material& material = set->layers[layer];
    static const String kDefaultTechnique("Parallax");
    // An unnamed layer draws with the "Parallax" technique; assigning only on a difference avoids
    // rewriting the same string each draw.
    if (material.name.IsEmpty() && !(defaultTechnique_ == kDefaultTechnique))
        defaultTechnique_ = kDefaultTechnique;
    if (!PrepareLightGroups(set, layer, -1, Array<LightSuffix>(), passCount))
        return false;

    DrawContext& context = *set->drawContext;
    const Matrix worldViewProj = context.GetWorldViewProjection();
    const Matrix worldView = context.GetWorldView();
    if (worldViewProj_ != nullptr)
        effect->SetMatrix(worldViewProj_, &worldViewProj);
    if (worldView_ != nullptr)
        effect->SetMatrix(worldView_, &worldView);
    if (eyePosition_ != nullptr)
    {
        // The eye is taken into object space through the inverse world matrix and passed with w =
        // 1.
        D3DXVECTOR3 eye = context.eye;
        D3DXVec3TransformCoord(&eye, &eye, &context.GetInverseWorld());
        const D3DXVECTOR4 value(eye.x, eye.y, eye.z, 1.0f);
        effect->SetVector(eyePosition_, &value);
    }
    // A layer without a map binds none.
    if (diffuseMap_ != nullptr)
        effect->SetTexture(diffuseMap_, MapTexture(material.maps[0]));
    if (normalMap_ != nullptr)
        effect->SetTexture(normalMap_, MapTexture(material.maps[1]));
    if (offsetBias_ != nullptr)
    {
        const PropertyNode* bias = set->properties.FindChild("OffsetBias");
        // A set's own "OffsetBias" property overrides the default 0.01.
        effect->SetFloat(offsetBias_, bias != nullptr ? GetPropertyFloat(bias) : kDefaultOffsetBias);
    }
    if (specularPower_ != nullptr)
        effect->SetFloat(specularPower_, material.colors.GetPower());
    return true;
}
