#pragma once
// Up to eight material layers drawn one after another over the same geometry,
// with a property tree and, for the duration of a draw, the draw context.
// A value type: scene nodes, render items, GUI meshes and particle emitters
// each hold one and copy it freely. A set never owns the textures or effect
// materials its layers point to.

#include <array>
#include <cassert>
#include <cstdint>

#include "d3d9.h"
#include "foundation/PropertyNode.h"
#include "render/Material.h"

class DrawContext;
class EffectManager;

inline constexpr int kMaxMaterialLayers = 8;

class MaterialSet
{
public:
    // One layer, whose stage 0 leaves both operations to the material apply;
    // alpha test allowed; no draw context.
    MaterialSet();
    // Copies take every member, all eight layers whatever the layer count,
    // and a deep copy of the property tree.
    MaterialSet(const MaterialSet& other) = default;
    MaterialSet& operator=(const MaterialSet& other) = default;
    static MaterialSet CopyConstruct(const MaterialSet& other) { return MaterialSet(other); }
    void Assign(const MaterialSet& other) { *this = other; }

    // The same layer count and every layer of that count equal (Material::Equals).
    bool Equals(const MaterialSet& other) const;

    // Whether the layer (-1 meaning 0) needs alpha test and blending: its
    // effect's answer; else true with vertex alpha; else decided by the
    // stages from 0: leading unset alpha operations make it transparent when
    // their texture has alpha, and the first set alpha operation when it is
    // not disabled.
    bool IsLayerTransparent(int layer) const;
    // Layer 0 is transparent, or blends onto the destination with a non-zero factor.
    bool NeedsTransparentQueue() const;

    // Folds the layers by their blend-operation names into output layers
    // placed in order from position 0, each plain layer becoming one texture
    // stage of the output layer it joins; layers with an effect stand alone.
    // Running it again on its own result changes nothing.
    void CombineLayers();

    // Gives each layer (of the layer count) the effect material its maps call
    // for: "ReflPP"/"ReflPV" with a reflection map (per pixel when it also has
    // a bump map), else "RefrPP"/"RefrPV" with a refraction map, else "Bump"
    // with a bump map, each found at level 200 (null when none is registered).
    // A layer whose maps call for no effect keeps the one it has.
    void AssignLayerEffects();
    void AssignLayerEffects(EffectManager& manager);

    // The effect of the first layer (of the layer count) that has one, else null.
    EffectMaterial* FirstLayerEffect() const;

    // The draw path, one layer at a time, every state through the device state cache:
    // depth, fog, culling, alpha test and blending (every layer, effect layers too).
    // The fog state replaced here is saved in the set until RestoreFog.
    bool ApplyRenderStates(int layer);
    // Puts back the fog state ApplyRenderStates replaced.
    bool RestoreFog();
    // The draw context's valid transforms, then the material and lighting
    // states. False without a draw context.
    bool ApplyTransformsAndLighting(int layer);
    // Every stage's texture with its coordinate index and sampler states.
    bool ApplyTextures(int layer);
    // The textures, then a complete texture-stage setup, deriving the
    // operations the layer left unset. False without a draw context.
    bool ApplyTextureStages(int layer);

    DrawContext* drawContext = nullptr;
    std::int32_t layerCount = 1;
    std::array<Material, kMaxMaterialLayers> layers;
    bool alphaTestAllowed = true;
    PropertyNode properties;
    D3DCOLOR savedFogColor = 0;
    // 0: nothing to restore; 1: fog was off and the layer switched it on;
    // 2: fog was on and the layer changed its colour or switched it off.
    DWORD savedFogMode = 0;

private:
    const Material& Layer(int layer) const
    {
        assert(layer >= 0 && layer < kMaxMaterialLayers);
        return layers[layer];
    }
};
