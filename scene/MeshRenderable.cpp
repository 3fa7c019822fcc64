/*
 * Draws a mesh-backed scene object once per material layer. Each layer picks an effect (the draw
 * context's override or the layer's own) and finds geometry converted to that effect's vertex
 * format. It then draws the geometry through the effect's passes or through fixed-function states.
 * Converted batches are kept per vertex format, and fog that was on is switched off for
 * pre-transformed geometry and back on after all layers.
 */
#include "scene/MeshRenderable.h"

#include <algorithm>

#include "device/CurrentDevice.h"
#include "device/DeviceStateCache.h"
#include "foundation/TypeRegistry.h"
#include "render/DrawContext.h"
#include "render/EffectMaterial.h"
#include "render/GeometryCache.h"
#include "render/LightSlots.h"
#include "render/MaterialSet.h"
#include "render/MeshData.h"

namespace
{

bool HasPretransformedPositions(const VertexFormat& format)
{
    return format.FindElement(D3DDECLUSAGE_POSITIONT, 0) >= 0;
}

void UnbindShaders()
{
    if (CurrentDevice == nullptr)
        return;
    CurrentDevice->SetVertexShader(nullptr);
    CurrentDevice->SetPixelShader(nullptr);
}

}  // namespace

bool MeshRenderable::CreateGeometry(const GeometryDesc& desc)
{
    geometry_ = SharedPtr<GeometryBatch>(new GeometryBatch);
    return geometry_->Create(desc);
}

bool MeshRenderable::UpdateBoundingBox()
{
    if (mesh_ == nullptr)
    {
        valid = false;
        return false;
    }
    box = mesh_->GetBox();
    valid = true;
    return true;
}

bool MeshRenderable::Cast(int typeId, void*& out)
{
    return CastIfType(this, typeId, out) || SceneObject::Cast(typeId, out);
}

int MeshRenderable::LayerCount(const MaterialSet& materials)
{
    // A negative count draws nothing, and one above the maximum stops at it.
    return std::clamp(materials.layerCount, 0, kMaxMaterialLayers);
}

EffectMaterial* MeshRenderable::EffectForLayer(const MaterialSet& materials, int layer)
{
    // An override on the draw context replaces every layer's effect.
    if (materials.drawContext != nullptr && materials.drawContext->effectOverride != nullptr)
        return materials.drawContext->effectOverride;
    return materials.layers[layer].effect;
}

const VertexFormat& MeshRenderable::DefaultFormat()
{
    // The format is asked of the mesh once and then cached; callers need a mesh, which
    // SelectGeometry checks first.
    if (!defaultFormatKnown_)
    {
        defaultFormat_ = mesh_->DefaultVertexFormat();
        defaultFormatKnown_ = true;
    }
    return defaultFormat_;
}

bool MeshRenderable::SelectGeometry(const EffectMaterial* effect)
{
    // Without a mesh there is nothing to convert, so a batch made by CreateGeometry is used as it
    // is.
    if (mesh_ == nullptr)
        return static_cast<bool>(geometry_);
    const VertexFormat& format = effect != nullptr ? effect->GetVertexFormat() : DefaultFormat();
    // Each vertex format is converted once and then reused. A null batch is cached too, so that
    // format keeps failing without asking the cache again.
    if (const auto* entry = conversions_.Find(format))
    {
        geometry_ = entry->value;
        return static_cast<bool>(geometry_);
    }
    // desc_ is rewritten for this format before the shared cache finds or builds the batch.
    desc_.SetVertexFormat(*mesh_, format);
    geometry_ = GeometryCache::Instance().FindOrCreateBatch(mesh_, desc_);
    conversions_.Insert(format, geometry_);
    return static_cast<bool>(geometry_);
}

Status MeshRenderable::Draw(MaterialSet& materials)
{
    if (materials.drawContext == nullptr)
        return StatusFail;
    if (IsDisabled())
        return StatusOk;
    Status result = StatusOk;
    // This flag is shared across layers so lights are applied at most once per draw.
    bool lightsApplied = false;
    bool fogSwitchedOff = false;
    for (int layer = 0; layer < LayerCount(materials); ++layer)
    {
        EffectMaterial* effect = EffectForLayer(materials, layer);
        if (!SelectGeometry(effect))
        {
            result = StatusFail;
            // A layer without geometry stops the remaining layers, yet fog switched off by layer 0
            // is still restored below.
            break;
        }
        // Pre-transformed positions are already in screen space, where fog
        // distances mean nothing.
        if (layer == 0 && HasPretransformedPositions(geometry_->GetVertexFormat()))
        {
            DWORD fog = FALSE;
            // Only fog that was on is switched off, so only then is it switched back on
            // afterwards.
            if (DeviceStateCache::GetRenderState(D3DRS_FOGENABLE, fog) && fog != FALSE)
            {
                DeviceStateCache::SetRenderState(D3DRS_FOGENABLE, FALSE);
                fogSwitchedOff = true;
            }
        }
        result.Combine(DrawLayer(materials, layer, effect, lightsApplied));
    }
    if (fogSwitchedOff)
        DeviceStateCache::SetRenderState(D3DRS_FOGENABLE, TRUE);
    return result;
}

Status MeshRenderable::DrawLayer(MaterialSet& materials, int layer, EffectMaterial* effect, bool& lightsApplied)
{
    Status result = Status::FromBool(materials.ApplyRenderStates(layer));
    // A batch whose buffers could not be made (or only some of them) is not
    // drawn: it would draw whatever its half-made buffers hold.
    if (mesh_ == nullptr || GeometryCache::Instance().EnsureBuffers(geometry_))
    {
        if (effect != nullptr)
        {
            // Each of the effect's passes draws the batch once; passes stays 1 unless
            // SetObjectParameters sets it.
            std::int32_t passes = 1;
            result.Combine(Status::FromBool(effect->SetObjectParameters(&materials, layer, passes)));
            for (std::int32_t pass = 0; pass < passes; ++pass)
            {
                result.Combine(Status::FromBool(effect->BeginPass(pass)));
                result.Combine(Status::FromBool(geometry_->Draw()));
            }
            result.Combine(Status::FromBool(effect->EndPasses()));
        }
        else
        {
            // A shader left bound by an effect layer would otherwise take over from the
            // fixed-function states below.
            UnbindShaders();
            if (materials.layers[layer].lit && !lightsApplied)
            {
                LightSlots::Instance().Apply(materials.drawContext->lights);
                lightsApplied = true;
            }
            result.Combine(Status::FromBool(materials.ApplyTransformsAndLighting(layer)));
            result.Combine(Status::FromBool(materials.ApplyTextureStages(layer)));
            result.Combine(Status::FromBool(geometry_->Draw()));
        }
    }
    else
    {
        // This overwrites earlier results, so a layer whose buffers are missing fails whatever its
        // render states did.
        result = StatusFail;
    }
    // Fog is restored for every layer, drawn or not.
    result.Combine(Status::FromBool(materials.RestoreFog()));
    return result;
}
