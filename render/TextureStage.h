#pragma once
// One fixed-function texture stage of a material layer: its colour and alpha
// operations with their arguments, the texture-coordinate index, an optional
// texture transform and the texture with its sampler states.

#include <array>
#include <cstdint>

#include "d3d9.h"
#include "foundation/Matrix.h"

class Texture;

// An operation the stage leaves to the material apply, which derives it from
// the stage's texture, the layer's flags and the stage's position.
inline constexpr D3DTEXTUREOP kTextureOpUnset = static_cast<D3DTEXTUREOP>(100);

// Number of fixed-function texture stages (and samplers) a layer drives.
inline constexpr int kTextureStageCount = 8;

// The sampler side of a texture: address modes, filters, the texture itself
// (owned by the texture manager, never by the binding) and an amount.
struct TextureBinding
{
    // Same owning texture (a sub-texture counts as its parent; both null is
    // the same) and the same address modes and filters. The amount is not compared.
    bool SamplesLike(const TextureBinding& other) const;

    D3DTEXTUREADDRESS addressU = D3DTADDRESS_WRAP;
    D3DTEXTUREADDRESS addressV = D3DTADDRESS_WRAP;
    D3DTEXTUREFILTERTYPE minFilter = D3DTEXF_LINEAR;
    D3DTEXTUREFILTERTYPE magFilter = D3DTEXF_LINEAR;
    D3DTEXTUREFILTERTYPE mipFilter = D3DTEXF_LINEAR;
    Texture* texture = nullptr;
    float amount = 1.0f;
};

struct TextureStage
{
    // Presets of the alpha operation and its arguments:
    // 0 off; 1 factor; 2 texture; 3 texture x factor; 4 diffuse; 5 diffuse x factor;
    // 6 texture x diffuse. Any other kind changes nothing.
    void SetAlphaSource(int kind);

    bool HasTexture() const { return binding.texture != nullptr; }

    std::uint32_t unused = 0;
    D3DTEXTUREOP colorOp = D3DTOP_DISABLE;
    D3DTEXTUREOP alphaOp = D3DTOP_DISABLE;
    // Arguments 0, 1 and 2 (D3DTA_* values).
    std::array<DWORD, 3> colorArgs{D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTA_DIFFUSE};
    std::array<DWORD, 3> alphaArgs{D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTA_DIFFUSE};
    // The D3DTSS_TEXCOORDINDEX value: a coordinate set, possibly with a
    // D3DTSS_TCI_* generation mode in the high word. A layer numbers its
    // stages' sets after the stages themselves.
    DWORD texCoordIndex = 0;
    // Not valid: the stage has no transform of its own.
    Matrix transform;
    TextureBinding binding;
};

// Whether a texture operation reads argument 0, 1 or 2. An unset or disabled
// operation reads none; the selects read one; multiply-add and lerp read all
// three; every other operation reads 1 and 2.
constexpr bool ArgUsed(DWORD operation, int argument)
{
    switch (operation)
    {
        case D3DTOP_DISABLE:
        case kTextureOpUnset:
            return false;
        case D3DTOP_SELECTARG1:
            return argument == 1;
        case D3DTOP_SELECTARG2:
            return argument == 2;
        case D3DTOP_MULTIPLYADD:
        case D3DTOP_LERP:
            return argument >= 0 && argument <= 2;
        default:
            return argument == 1 || argument == 2;
    }
}

// Whether the operation reads the argument source (D3DTA_TEXTURE, D3DTA_TFACTOR
// ...) through any argument it uses, modifiers ignored.
constexpr bool OperationReads(DWORD operation, const std::array<DWORD, 3>& arguments, DWORD source)
{
    for (int k = 0; k < 3; ++k)
    {
        if (ArgUsed(operation, k) && (arguments[k] & D3DTA_SELECTMASK) == source)
            return true;
    }
    return false;
}
