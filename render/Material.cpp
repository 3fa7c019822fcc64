/*
 * Sets up a layer's defaults, derives its blend factors from a texture-operation code, and
 * compares two layers: Equals checks the colours and scalar states first, then the source maps.
 */
#include "render/Material.h"

Material::Material()
{
    for (int i = 0; i < kTextureStageCount; ++i)
        stages[i].texCoordIndex = static_cast<DWORD>(i);
}

void Material::SetBlendMode(DWORD mode)
{
    // Any code other than 1 turns blending on, including codes the switch ignores, which then keep
    // the earlier factors. Code 1 sets the usual source-alpha factors but leaves blending off.
    alphaBlend = mode != 1;
    switch (mode)
    {
        case 1:
            srcBlend = D3DBLEND_SRCALPHA;
            destBlend = D3DBLEND_INVSRCALPHA;
            break;
        case D3DTOP_MODULATE:
            srcBlend = D3DBLEND_DESTCOLOR;
            destBlend = D3DBLEND_ZERO;
            break;
        case D3DTOP_MODULATE2X:
        case kTextureOpUnset:
            srcBlend = D3DBLEND_DESTCOLOR;
            destBlend = D3DBLEND_SRCCOLOR;
            break;
        case D3DTOP_ADD:
            srcBlend = D3DBLEND_SRCALPHA;
            destBlend = D3DBLEND_ONE;
            break;
        default:
            break;
    }
}

bool Material::Equals(const Material& other) const
{
    if (!colors.Equals(other.colors) || effect != other.effect || alphaBlend != other.alphaBlend ||
        srcBlend != other.srcBlend || destBlend != other.destBlend || zEnable != other.zEnable ||
        zFunc != other.zFunc || zWrite != other.zWrite || alphaFunc != other.alphaFunc ||
        alphaRef != other.alphaRef || lit != other.lit || modulateDiffuse != other.modulateDiffuse ||
        vertexAlpha != other.vertexAlpha || specularEnable != other.specularEnable ||
        localViewer != other.localViewer || cullMode != other.cullMode || alpha != other.alpha)
        return false;
    // The loop stops before SpecularMap, so two layers that differ only in that map compare equal.
    for (int map = BaseMap; map <= RefractionMap; ++map)
    {
        if (!maps[map].SamplesLike(other.maps[map]))
            return false;
    }
    return true;
}
