#include "render/MaterialSet.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>

#include "render/EffectManager.h"
#include "render/EffectMaterial.h"
#include "render/Texture.h"

namespace
{

// The depth bias that keeps the second of exactly two output layers from
// fighting with the first (the float whose bits are 0x3727C5AC).
constexpr float kTwoLayerDepthBias = std::bit_cast<float>(0x3727C5ACu);

struct BlendWord
{
    const char* word;  // lower case
    DWORD code;
};

// Searched in this order; the first word found in the name decides.
constexpr std::array<BlendWord, 6> kBlendWords{{
    {"lightmap", D3DTOP_MODULATE2X},
    {"modulate2x", D3DTOP_MODULATE2X},
    {"modulate", D3DTOP_MODULATE},
    {"addsigned", D3DTOP_ADDSIGNED},
    {"add", D3DTOP_ADD},
    {"chrome", D3DTOP_ADD},
}};

// The texture operation a blend-operation name asks for (any letter case,
// anywhere in the name), or the unset operation when it names none.
DWORD BlendCodeForName(const String& lowerName)
{
    for (const BlendWord& entry : kBlendWords)
    {
        if (lowerName.Find(String(entry.word)) >= 0)
            return entry.code;
    }
    return kTextureOpUnset;
}

// The blending a layer that starts an output layer gets from its name.
void SetStartingBlend(Material& layer, DWORD code, bool isFirst)
{
    if (layer.alphaBlend && !isFirst)
    {
        layer.lit = false;
        return;
    }
    if (code != kTextureOpUnset || !isFirst)
    {
        layer.SetBlendMode(code);
        if (!isFirst)
            layer.lit = false;
        return;
    }
    layer.alphaBlend = false;
    layer.srcBlend = D3DBLEND_SRCALPHA;
    layer.destBlend = D3DBLEND_INVSRCALPHA;
}

// Stage 0 of an output layer: its texture, modulated by the lighting when lit.
void SetFirstStageColor(TextureStage& stage, bool lit)
{
    int argument = 1;
    if (stage.HasTexture())
        stage.colorArgs[argument++] = D3DTA_TEXTURE;
    if (lit)
        stage.colorArgs[argument++] = D3DTA_DIFFUSE;
    constexpr std::array<D3DTEXTUREOP, 3> kByCount{D3DTOP_DISABLE, D3DTOP_SELECTARG1, D3DTOP_MODULATE};
    stage.colorOp = kByCount[argument - 1];
}

// A later stage combines what the stages before it made with its texture
// (or, without one, the diffuse colour) by the layer's blend operation.
void SetLaterStageColor(TextureStage& stage, DWORD code)
{
    stage.colorOp = static_cast<D3DTEXTUREOP>(code);
    stage.colorArgs[1] = D3DTA_CURRENT;
    stage.colorArgs[2] = stage.HasTexture() ? D3DTA_TEXTURE : D3DTA_DIFFUSE;
}

// The coordinate set a contributed stage reads: the number of the layer it
// came from. A stage never holds a set above that number unless an earlier
// combination moved its layer down to close a gap; it keeps that set, so that
// combining a combined set changes nothing.
DWORD CoordinateSetOf(const TextureStage& stage, int source)
{
    return std::max(static_cast<DWORD>(source), stage.texCoordIndex & 0xFFFFu);
}

}  // namespace

MaterialSet::MaterialSet()
{
    layers[0].stages[0].colorOp = kTextureOpUnset;
    layers[0].stages[0].alphaOp = kTextureOpUnset;
}

bool MaterialSet::Equals(const MaterialSet& other) const
{
    if (layerCount != other.layerCount)
        return false;
    for (int i = 0; i < layerCount; ++i)
    {
        if (!layers[i].Equals(other.layers[i]))
            return false;
    }
    return true;
}

bool MaterialSet::IsLayerTransparent(int layer) const
{
    const Material& material = Layer(layer == -1 ? 0 : layer);
    if (material.effect != nullptr)
        return material.effect->IsTransparent();
    if (material.vertexAlpha)
        return true;
    for (const TextureStage& stage : material.stages)
    {
        if (stage.alphaOp != kTextureOpUnset)
            return stage.alphaOp != D3DTOP_DISABLE;
        if (stage.HasTexture() && stage.binding.texture->HasAlpha())
            return true;
    }
    return false;
}

bool MaterialSet::NeedsTransparentQueue() const
{
    return IsLayerTransparent(0) || (layers[0].alphaBlend && layers[0].destBlend != D3DBLEND_ZERO);
}

namespace
{

// The effect material name a layer's maps call for, or null for none.
const char* EffectNameForMaps(const Material& layer)
{
    const auto has = [&](MaterialMap map) { return layer.maps[map].texture != nullptr; };
    const bool bump = has(BumpMap);
    if (has(ReflectionMap))
        return bump ? "ReflPP" : "ReflPV";
    if (has(RefractionMap))
        return bump ? "RefrPP" : "RefrPV";
    return bump ? "Bump" : nullptr;
}

}  // namespace

void MaterialSet::AssignLayerEffects()
{
    AssignLayerEffects(TheEffectManager);
}

void MaterialSet::AssignLayerEffects(EffectManager& manager)
{
    constexpr int32_t kEffectLevel = 200;
    for (int i = 0; i < layerCount; ++i)
    {
        if (const char* name = EffectNameForMaps(layers[i]))
            layers[i].effect = manager.FindMaterial(name, kEffectLevel);
    }
}

EffectMaterial* MaterialSet::FirstLayerEffect() const
{
    for (int i = 0; i < layerCount; ++i)
    {
        if (layers[i].effect != nullptr)
            return layers[i].effect;
    }
    return nullptr;
}

void MaterialSet::CombineLayers()
{
    assert(layerCount >= 1 && layerCount <= kMaxMaterialLayers);
    for (Material& layer : layers)
        layer.stages[0].binding = layer.maps[BaseMap];

    // Every input layer is read before any output can overwrite it: an output
    // layer is written only at or below the position of the layer being walked.
    int outputs = 0;
    int stage = 0;
    bool previousHasEffect = false;
    for (int source = 0; source < layerCount; ++source)
    {
        const String lowerName = ToLowerCase(layers[source].blendOperation);
        const DWORD code = BlendCodeForName(lowerName);
        const bool hasEffect = layers[source].effect != nullptr;
        const bool starts = source == 0 || hasEffect || previousHasEffect;
        previousHasEffect = hasEffect;
        if (starts)
        {
            if (outputs != source)
                layers[outputs].Assign(layers[source]);
            ++outputs;
            stage = 0;
            SetStartingBlend(layers[outputs - 1], code, source == 0);
        }
        else
        {
            ++stage;
        }
        if (hasEffect)
            continue;

        Material& output = layers[outputs - 1];
        TextureStage& target = output.stages[stage];
        target.binding = layers[source].maps[BaseMap];
        target.texCoordIndex = CoordinateSetOf(target, source);
        if (lowerName.Find(String("chrome")) >= 0)
            target.texCoordIndex |= D3DTSS_TCI_SPHEREMAP;
        target.alphaOp = kTextureOpUnset;
        if (stage == 0)
            SetFirstStageColor(target, output.lit);
        else
            SetLaterStageColor(target, code);
    }

    layerCount = outputs;
    if (layerCount == 2)
        layers[0].depthBias = kTwoLayerDepthBias;
}
