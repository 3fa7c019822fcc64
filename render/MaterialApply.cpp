// The fixed-function draw path of a material set: one layer's render states,
// transforms, lighting, textures and texture stages onto the device, every
// state through the device state cache.

#include <algorithm>
#include <array>
#include <bit>

#include "device/CurrentDevice.h"
#include "device/DeviceStateCache.h"
#include "foundation/Matrix.h"
#include "render/DrawContext.h"
#include "render/MaterialSet.h"
#include "render/Texture.h"

namespace
{

using Cache = DeviceStateCache;

constexpr std::array<D3DTEXTURESTAGESTATETYPE, 3> kColorArgStates{D3DTSS_COLORARG0, D3DTSS_COLORARG1,
                                                                  D3DTSS_COLORARG2};
constexpr std::array<D3DTEXTURESTAGESTATETYPE, 3> kAlphaArgStates{D3DTSS_ALPHAARG0, D3DTSS_ALPHAARG1,
                                                                  D3DTSS_ALPHAARG2};

DWORD FloatBits(float value)
{
    return std::bit_cast<DWORD>(value);
}

void SetStage(int stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    Cache::SetTextureStageState(static_cast<DWORD>(stage), type, value);
}

// A set operation and the arguments it reads.
void SetOperation(int stage, D3DTEXTURESTAGESTATETYPE operationState, DWORD operation,
                  const std::array<D3DTEXTURESTAGESTATETYPE, 3>& argumentStates,
                  const std::array<DWORD, 3>& arguments)
{
    SetStage(stage, operationState, operation);
    for (int k = 0; k < 3; ++k)
    {
        if (ArgUsed(operation, k))
            SetStage(stage, argumentStates[k], arguments[k]);
    }
}

void SetAlpha(int stage, D3DTEXTUREOP operation, DWORD arg1, DWORD arg2)
{
    SetStage(stage, D3DTSS_ALPHAARG1, arg1);
    SetStage(stage, D3DTSS_ALPHAARG2, arg2);
    SetStage(stage, D3DTSS_ALPHAOP, operation);
}

// The generation mode in the high word of a texture-coordinate index.
bool IsCameraSpacePosition(DWORD texCoordIndex)
{
    return (texCoordIndex & 0xFFFF0000u) == D3DTSS_TCI_CAMERASPACEPOSITION;
}

// The alpha the derived stage setup gives a stage whose alpha operation is unset,
// from the sources that apply: the texture's alpha, the layer's alpha (through
// the texture factor, while no stage has read it yet) and the vertex alpha.
// Sets factorUsed when the stage reads the factor.
void DeriveAlpha(int stage, const TextureStage& setup, const Material& layer, bool& factorUsed)
{
    const bool texture = setup.HasTexture() && setup.binding.texture->HasAlpha();
    const bool factor = layer.alpha != 1.0f && !factorUsed;
    const bool vertex = layer.vertexAlpha;
    const int sources = int{texture} + int{factor} + int{vertex};

    if (sources == 0)
    {
        SetStage(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        return;
    }
    if (sources == 3)
    {
        if (stage == 0)
        {
            SetAlpha(stage, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR);
            factorUsed = true;
        }
        else if (stage == 1)
        {
            SetAlpha(stage, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_DIFFUSE);
        }
        else
        {
            SetStage(stage, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        }
        return;
    }
    if (stage > 0)
    {
        if (texture)
            SetAlpha(stage, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TEXTURE);
        else
            SetStage(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        return;
    }

    // Stage 0 with one or two sources, taken in the order texture, vertex, factor.
    std::array<DWORD, 2> arguments{};
    int count = 0;
    if (texture)
        arguments[count++] = D3DTA_TEXTURE;
    if (vertex)
        arguments[count++] = D3DTA_DIFFUSE;
    if (factor)
    {
        arguments[count++] = D3DTA_TFACTOR;
        factorUsed = true;
    }
    SetStage(stage, D3DTSS_ALPHAARG1, arguments[0]);
    if (count == 1)
    {
        SetStage(stage, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        return;
    }
    SetStage(stage, D3DTSS_ALPHAARG2, arguments[1]);
    SetStage(stage, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
}

// The colour the derived stage setup gives a stage whose colour operation is unset:
// stage 0 shows its texture (lit or modulated by the diffuse colour when asked)
// or the diffuse colour; a later stage modulates what came before twice over.
void DeriveColor(int stage, const TextureStage& setup, const Material& layer)
{
    if (stage > 0)
    {
        SetStage(stage, D3DTSS_COLORARG1, D3DTA_CURRENT);
        SetStage(stage, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
        SetStage(stage, D3DTSS_COLORARG2, setup.HasTexture() ? D3DTA_TEXTURE : D3DTA_DIFFUSE);
        return;
    }
    if (!setup.HasTexture())
    {
        SetStage(stage, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        SetStage(stage, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        return;
    }
    SetStage(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    if (layer.lit || layer.modulateDiffuse)
    {
        SetStage(stage, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        SetStage(stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
    }
    else
    {
        SetStage(stage, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    }
}

// The texture's own transform (a sub-texture's place in its atlas), combined
// with the stage's transform. The flags and the matrix go straight to the
// device. The stage's coordinate index is already set with its texture.
void ApplyTextureTransform(int stage, const TextureStage& setup, const DrawContext& context)
{
    Matrix transform = setup.binding.texture->GetTextureTransform();
    if (setup.transform.valid)
    {
        if (IsCameraSpacePosition(setup.texCoordIndex))
            transform = Matrix::Multiply(InvertMatrix(context.view), setup.transform);
        else
            transform = Matrix::Multiply(setup.transform, transform);
    }
    IDirect3DDevice9* device = CurrentDevice;
    if (device == nullptr)
        return;
    const auto index = static_cast<DWORD>(stage);
    if (transform.kind == Matrix::KindIdentity)
    {
        device->SetTextureStageState(index, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        return;
    }
    device->SetTextureStageState(index, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + index), &transform);
}

bool ReadsTexture(const TextureStage& setup)
{
    return setup.colorOp == kTextureOpUnset || setup.alphaOp == kTextureOpUnset ||
           OperationReads(setup.colorOp, setup.colorArgs, D3DTA_TEXTURE) ||
           OperationReads(setup.alphaOp, setup.alphaArgs, D3DTA_TEXTURE);
}

// The factor's alpha byte carries the layer's alpha; its colour bytes stay.
void SetFactorAlpha(float alpha)
{
    DWORD factor = 0;
    Cache::GetRenderState(D3DRS_TEXTUREFACTOR, factor);
    const auto alphaByte = static_cast<DWORD>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f);
    Cache::SetRenderState(D3DRS_TEXTUREFACTOR, (factor & 0x00FFFFFFu) | (alphaByte << 24));
}

}  // namespace

bool MaterialSet::ApplyRenderStates(int layer)
{
    const Material& material = Layer(layer);
    if (material.noFog || material.ownFogColor)
    {
        DWORD fogEnable = 0;
        DWORD fogColor = 0;
        Cache::GetRenderState(D3DRS_FOGENABLE, fogEnable);
        Cache::GetRenderState(D3DRS_FOGCOLOR, fogColor);
        savedFogColor = fogColor;
        if (fogEnable != 0)
        {
            if (material.ownFogColor)
                Cache::SetRenderState(D3DRS_FOGCOLOR, material.fogColor);
            else
                Cache::SetRenderState(D3DRS_FOGENABLE, FALSE);
            savedFogMode = 2;
        }
        else if (material.ownFogColor)
        {
            Cache::SetRenderState(D3DRS_FOGENABLE, TRUE);
            Cache::SetRenderState(D3DRS_FOGCOLOR, material.fogColor);
            savedFogMode = 1;
        }
    }

    Cache::SetRenderState(D3DRS_CULLMODE, material.cullMode);
    Cache::SetRenderState(D3DRS_ZENABLE, material.zEnable);
    Cache::SetRenderState(D3DRS_DEPTHBIAS, FloatBits(material.depthBias));
    Cache::SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, FloatBits(material.slopeScaleDepthBias));
    if (material.zEnable != 0)
        Cache::SetRenderState(D3DRS_ZFUNC, material.zFunc);
    Cache::SetRenderState(D3DRS_ZWRITEENABLE, material.zWrite);

    const bool transparent = IsLayerTransparent(layer);
    if (transparent && alphaTestAllowed)
    {
        Cache::SetRenderState(D3DRS_ALPHAREF, material.alphaRef);
        Cache::SetRenderState(D3DRS_ALPHAFUNC, material.alphaFunc);
        Cache::SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    }
    else
    {
        Cache::SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    }

    if (!transparent && !material.alphaBlend)
    {
        Cache::SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        return true;
    }
    Cache::SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    Cache::SetRenderState(D3DRS_SRCBLEND, material.alphaBlend ? material.srcBlend : D3DBLEND_SRCALPHA);
    Cache::SetRenderState(D3DRS_DESTBLEND, material.alphaBlend ? material.destBlend : D3DBLEND_INVSRCALPHA);
    return true;
}

bool MaterialSet::RestoreFog()
{
    if (savedFogMode == 1)
    {
        // The layer switched fog on in its own colour: the colour goes back too,
        // or the next draw that switches fog on would show it.
        Cache::SetRenderState(D3DRS_FOGENABLE, FALSE);
        Cache::SetRenderState(D3DRS_FOGCOLOR, savedFogColor);
    }
    else if (savedFogMode == 2)
    {
        Cache::SetRenderState(D3DRS_FOGCOLOR, savedFogColor);
        Cache::SetRenderState(D3DRS_FOGENABLE, TRUE);
    }
    savedFogMode = 0;
    return true;
}

bool MaterialSet::ApplyTransformsAndLighting(int layer)
{
    if (drawContext == nullptr)
        return false;
    const Material& material = Layer(layer);
    if (drawContext->GetWorld().valid)
        Cache::SetTransform(D3DTS_WORLD, &drawContext->GetWorld());
    if (drawContext->view.valid)
        Cache::SetTransform(D3DTS_VIEW, &drawContext->view);
    if (drawContext->projection.valid)
        Cache::SetTransform(D3DTS_PROJECTION, &drawContext->projection);

    if (material.lit)
    {
        const D3DMATERIAL9 colors = material.colors.ToD3DMaterial();
        Cache::SetMaterial(&colors);
        Cache::SetRenderState(D3DRS_LIGHTING, TRUE);
        Cache::SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
        Cache::SetRenderState(D3DRS_SPECULARENABLE, material.specularEnable);
        Cache::SetRenderState(D3DRS_LOCALVIEWER, material.localViewer);
    }
    else
    {
        Cache::SetRenderState(D3DRS_LIGHTING, FALSE);
        Cache::SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    }
    return true;
}

bool MaterialSet::ApplyTextures(int layer)
{
    const Material& material = Layer(layer);
    for (int i = 0; i < kTextureStageCount; ++i)
    {
        const TextureStage& stage = material.stages[i];
        const auto sampler = static_cast<DWORD>(i);
        if (!stage.HasTexture())
        {
            // An operation that reads a stage without texture must read no texture (opaque
            // white), not whatever an earlier draw left bound.
            if (OperationReads(stage.colorOp, stage.colorArgs, D3DTA_TEXTURE) ||
                OperationReads(stage.alphaOp, stage.alphaArgs, D3DTA_TEXTURE))
                Cache::SetTexture(sampler, nullptr);
            continue;
        }
        const TextureBinding& binding = stage.binding;
        SetStage(i, D3DTSS_TEXCOORDINDEX, stage.texCoordIndex);
        Cache::SetTexture(sampler, binding.texture->GetBaseTexture());
        Cache::SetSamplerState(sampler, D3DSAMP_ADDRESSU, binding.addressU);
        Cache::SetSamplerState(sampler, D3DSAMP_ADDRESSV, binding.addressV);
        Cache::SetSamplerState(sampler, D3DSAMP_MINFILTER, binding.minFilter);
        Cache::SetSamplerState(sampler, D3DSAMP_MAGFILTER, binding.magFilter);
        Cache::SetSamplerState(sampler, D3DSAMP_MIPFILTER, binding.mipFilter);
    }
    return true;
}

bool MaterialSet::ApplyTextureStages(int layer)
{
    if (drawContext == nullptr)
        return false;
    ApplyTextures(layer);
    const Material& material = Layer(layer);
    bool factorUsed = false;
    for (int j = 0; j < kTextureStageCount; ++j)
    {
        const TextureStage& stage = material.stages[j];
        if (stage.colorOp == D3DTOP_DISABLE)
        {
            SetStage(j, D3DTSS_COLOROP, D3DTOP_DISABLE);
            break;
        }
        if (stage.HasTexture() && ReadsTexture(stage))
            ApplyTextureTransform(j, stage, *drawContext);

        if (stage.colorOp == kTextureOpUnset)
            DeriveColor(j, stage, material);
        else
            SetOperation(j, D3DTSS_COLOROP, stage.colorOp, kColorArgStates, stage.colorArgs);

        if (stage.alphaOp == kTextureOpUnset)
        {
            DeriveAlpha(j, stage, material, factorUsed);
        }
        else
        {
            SetOperation(j, D3DTSS_ALPHAOP, stage.alphaOp, kAlphaArgStates, stage.alphaArgs);
            if (OperationReads(stage.alphaOp, stage.alphaArgs, D3DTA_TFACTOR))
                factorUsed = true;
        }
    }
    // Whatever alpha reads the factor reads the layer's alpha there.
    if (factorUsed)
        SetFactorAlpha(material.alpha);
    return true;
}
