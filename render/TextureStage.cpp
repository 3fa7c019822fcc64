/*
 * Compares texture bindings by how they sample, and sets a stage's alpha operation and arguments
 * from a table of seven presets.
 */
#include "render/TextureStage.h"

#include <array>

#include "render/Texture.h"

namespace
{

// An argument the preset leaves as it is.
constexpr DWORD kKeep = 0xFFFFFFFF;

// One preset: the alpha operation and arguments 1 and 2, where kKeep leaves the stage's argument
// as it was.
struct AlphaSource
{
    D3DTEXTUREOP operation;
    DWORD arg1;
    DWORD arg2;
};

constexpr std::array<AlphaSource, 7> kAlphaSources{{
    {D3DTOP_DISABLE, kKeep, kKeep},                  // 0: off
    {D3DTOP_SELECTARG1, D3DTA_TFACTOR, kKeep},       // 1: layer alpha
    {D3DTOP_SELECTARG1, D3DTA_TEXTURE, kKeep},       // 2: texture alpha
    {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR}, // 3: texture x layer
    {D3DTOP_SELECTARG1, D3DTA_DIFFUSE, kKeep},       // 4: vertex alpha
    {D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_TFACTOR}, // 5: vertex x layer
    {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE}, // 6: texture x vertex
}};

}  // namespace

bool TextureBinding::SamplesLike(const TextureBinding& other) const
{
    // Owners are compared, so a sub-texture and its parent count as the same texture.
    const Texture* owner = texture != nullptr ? texture->OwnerOrSelf() : nullptr;
    const Texture* otherOwner = other.texture != nullptr ? other.texture->OwnerOrSelf() : nullptr;
    return owner == otherOwner && addressU == other.addressU && addressV == other.addressV &&
           minFilter == other.minFilter && magFilter == other.magFilter && mipFilter == other.mipFilter;
}

void TextureStage::SetAlphaSource(int kind)
{
    if (kind < 0 || kind >= static_cast<int>(kAlphaSources.size()))
        return;
    const AlphaSource& source = kAlphaSources[kind];
    alphaOp = source.operation;
    // Argument 0 is never touched, and kind 1 replaces argument 1 with D3DTA_TFACTOR while
    // argument 2 keeps its value.
    if (source.arg1 != kKeep)
        alphaArgs[1] = source.arg1;
    if (source.arg2 != kKeep)
        alphaArgs[2] = source.arg2;
}
