#pragma once
// The scene object that draws one mesh: its system-memory geometry turned
// into a geometry batch with device buffers, drawn once per layer of the
// material set it is given, through the layer's effect material with all its
// passes or through the fixed-function pipeline. An effect may read another
// vertex layout than the mesh's own: the geometry is converted once per
// layout and the conversions are kept (and shared through the geometry cache).

#include "device/VertexFormat.h"
#include "foundation/OrderedMap.h"
#include "foundation/SharedPtr.h"
#include "render/GeometryBatch.h"
#include "render/GeometryDesc.h"
#include "scene/SceneObject.h"

class DrawContext;
class EffectMaterial;
class MaterialSet;
class MeshData;

class MeshRenderable : public SceneObject
{
public:
    MeshRenderable() = default;
    // Releases the geometry and the conversions (the last holder of a batch destroys it).
    ~MeshRenderable() override = default;

    // The source geometry; not owned, it must outlive the renderable's batches.
    void SetMeshData(MeshData* mesh)
    {
        mesh_ = mesh;
        defaultFormatKnown_ = false;
    }
    MeshData* GetMeshData() const { return mesh_; }
    // The buffer description conversions are made from (the scene loader copies its own in).
    GeometryDesc& GetGeometryDesc() { return desc_; }
    // The batch the last draw used, or the one CreateGeometry made.
    SharedPtr<GeometryBatch> GetGeometry() const { return geometry_; }
    // A new batch with buffers made from the description becomes the geometry
    // (for renderables that fill their buffers themselves). False when a buffer
    // could not be made.
    bool CreateGeometry(const GeometryDesc& desc);
    // The box of the mesh data, valid; without mesh data the box becomes invalid and the result false.
    bool UpdateBoundingBox();
    bool ComputeBounds() override { return UpdateBoundingBox(); }

    // Draws every layer of the set with the set's draw context: failure without
    // a context or a geometry, or when a layer step failed (the other layers
    // are still drawn); success with nothing drawn when disabled.
    Status Draw(MaterialSet& materials) override;

    bool Cast(int typeId, void*& out) override;

    // Conversions made so far (one per vertex format).
    int GetConversionCount() const { return conversions_.count; }

protected:
    // The layers of the set that are drawn (at most the eight it holds).
    static int LayerCount(const MaterialSet& materials);
    // The effect a layer is drawn with: the context's override, else the layer's own.
    static EffectMaterial* EffectForLayer(const MaterialSet& materials, int layer);
    // Makes the geometry the conversion for the vertex format the effect reads
    // (the fixed-function format without one), converting on first use. Without
    // mesh data the geometry stays as it is. False when there is none.
    bool SelectGeometry(const EffectMaterial* effect);

private:
    Status DrawLayer(MaterialSet& materials, int layer, EffectMaterial* effect, bool& lightsApplied);
    // The mesh's fixed-function layout, built on first use after the mesh data was set.
    const VertexFormat& DefaultFormat();

    MeshData* mesh_ = nullptr;
    VertexFormat defaultFormat_;
    bool defaultFormatKnown_ = false;
    OrderedMap<VertexFormat, SharedPtr<GeometryBatch>, VertexFormatOrder> conversions_;
    GeometryDesc desc_;
    SharedPtr<GeometryBatch> geometry_;
};
