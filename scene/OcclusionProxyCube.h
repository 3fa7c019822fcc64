#pragma once
// The one unit cube the render queue draws, without colour, in place of a
// hidden node's box inside the node's occlusion query. Its 36 vertices live
// in one block of its own, written when the geometry is made and again
// whenever the buffer is made anew (after a device reset).

#include "render/BufferBlock.h"
#include "render/MaterialSet.h"
#include "scene/MeshRenderable.h"

class OcclusionProxyCube : public MeshRenderable, public BufferBlockOwner
{
public:
    static constexpr int kVertexCount = 36;
    static constexpr int kStride = 16;  // position and packed colour

    OcclusionProxyCube() = default;
    ~OcclusionProxyCube() override = default;

    // The global cube, built before the program's entry function runs.
    static OcclusionProxyCube& Instance();

    // Makes the geometry when it does not exist (or lost its device buffer
    // with the device it was made on) and fills it. False when it cannot be
    // drawn.
    bool EnsureGeometry();
    // The layer it is drawn with: the defaults, depth test and writes on.
    MaterialSet& GetMaterial() { return material_; }

    // Writes the 36 vertices into the block in one piece; false when the lock fails.
    bool OnBlockMoved(BufferBlock* block) override;

    // The 12 triangles of the cube with corners at +-0.5, two per face, the
    // faces at z = -0.5, z = +0.5, x = -0.5, x = +0.5, y = +0.5, y = -0.5,
    // each wound clockwise seen from outside.
    static const Vector3 kCorners[kVertexCount];

private:
    MaterialSet material_;
    bool filled_ = false;
};
