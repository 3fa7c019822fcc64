#include "render/TextureStage.h"

#include <array>


namespace
{

// An argument the preset leaves as it is.
constexpr DWORD kKeep = 0xFFFFFFFF;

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

void TextureStage::SetAlphaSource(int kind)
{
    if (kind < 0 || kind >= static_cast<int>(kAlphaSources.size()))
        return;
    const AlphaSource& source = kAlphaSources[kind];
    alphaOp = source.operation;
    if (source.arg1 != kKeep)
        alphaArgs[1] = source.arg1;
    if (source.arg2 != kKeep)
        alphaArgs[2] = source.arg2;
}

bool ArgUsed(DWORD operation, int argument)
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

bool OperationReads(DWORD operation, const std::array<DWORD, 3>& arguments, DWORD source)
{
    for (int k = 0; k < 3; ++k)
    {
        if (ArgUsed(operation, k) && (arguments[k] & D3DTA_SELECTMASK) == source)
            return true;
    }
    return false;
}
