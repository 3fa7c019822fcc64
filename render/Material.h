#pragma once
// One layer of a surface description: an effect, or up to eight fixed-function
// texture stages, together with the depth, fog, blend, alpha-test, culling and
// lighting states and the material colours it is drawn with.

#include <array>
#include <cstdint>

#include "d3d9.h"
#include "foundation/String.h"
#include "render/MaterialColors.h"
#include "render/TextureStage.h"

class EffectMaterial;

// The source maps a material loader fills, by position in Material::maps.
enum MaterialMap : int
{
    BaseMap = 0,
    BumpMap = 1,
    ReflectionMap = 2,
    RefractionMap = 3,
    SpecularMap = 4,
    MaterialMapCount = 5,
};

struct Material
{
    // The defaults of every member below; each stage reads the coordinate set of its own number.
    Material();
    // Copies are plain values; strings are deep, textures and the effect shared (never owned).
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;
    void Assign(const Material& other) { *this = other; }

    // Blending by a texture-operation code: on unless the code is 1; modulate
    // (4) multiplies the destination, modulate-2x (5) and 100 modulate it
    // twice, add (7) adds by source alpha; any other code keeps the factors.
    void SetBlendMode(DWORD mode);

    // Equal colours, effect, blend, depth, alpha-test, lighting, cull and alpha
    // states, and equal base, bump, reflection and refraction maps (one owning
    // texture each). Names, stages, depth bias and fog are not compared.
    bool Equals(const Material& other) const;

    EffectMaterial* effect = nullptr;
    std::int32_t reserved = -1;
    String name;
    std::array<TextureStage, kTextureStageCount> stages;
    DWORD zEnable = 1;
    D3DCMPFUNC zFunc = D3DCMP_LESSEQUAL;
    DWORD zWrite = 1;
    float depthBias = 0.0f;
    float slopeScaleDepthBias = 0.0f;
    bool noFog = false;
    bool ownFogColor = false;
    D3DCOLOR fogColor = 0;
    bool alphaBlend = false;
    D3DBLEND srcBlend = D3DBLEND_SRCALPHA;
    D3DBLEND destBlend = D3DBLEND_INVSRCALPHA;
    // How this layer combines with the layers below it (MaterialSet::CombineLayers).
    String blendOperation;
    MaterialColors colors;
    D3DCULL cullMode = D3DCULL_CCW;
    // Layer opacity; it reaches the stages through the texture factor.
    float alpha = 1.0f;
    bool specularEnable = false;
    bool localViewer = false;
    DWORD alphaRef = 1;
    D3DCMPFUNC alphaFunc = D3DCMP_GREATEREQUAL;
    // An unset stage 0 multiplies its texture by the diffuse colour even when unlit.
    bool modulateDiffuse = false;
    // The diffuse (vertex) alpha is part of the layer's alpha; the layer counts as transparent.
    bool vertexAlpha = false;
    bool lit = false;
    std::array<TextureBinding, MaterialMapCount> maps;
};
