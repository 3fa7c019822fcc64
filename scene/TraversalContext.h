#pragma once
// A camera plus the state of one update or draw pass over a scene tree: the
// parent's world matrix while a subtree is visited, the pass flags, the
// animation time, the lights, the material and effect overrides and the
// render queue the items go to (none: items are drawn at once).

#include <cstdint>

#include "foundation/Matrix.h"
#include "render/Camera.h"
#include "render/LightSet.h"

class EffectMaterial;
class MaterialSet;
class RenderQueue;

class TraversalContext : public Camera
{
public:
    // Pass flags.
    enum Flag : std::uint32_t
    {
        FlagAnimate = 0x1,            // tracks at the context's time; stopped tracks are visited too
        FlagNoCulling = 0x2,          // no frustum culling
        FlagMatricesOnly = 0x4,       // no frustum culling and no items: matrices, boxes and children
        FlagNoChildren = 0x8,         // only the node the draw starts on
        FlagAllLights = 0x10,         // every item gets the whole light set
        FlagTestStartNode = 0x20,     // the start node is occlusion-tested even when not a candidate
        FlagNoOcclusion = 0x40,       // candidates untested; opaque items bucketed by effect or texture
        FlagKeepBones = 0x80,         // skinned meshes use the bone matrices of the last update
        FlagContextUserValue = 0x100, // items take the context's user value instead of the node's
    };

    // Identity parent world, flags, time and user value 0, an empty light set
    // with the default ambient colour, no overrides, no queue, update-first set.
    TraversalContext();
    // Copies the camera into the context (eye, near plane, frustum, matrices).
    explicit TraversalContext(const Camera& camera);
    TraversalContext(const TraversalContext&) = delete;
    TraversalContext& operator=(const TraversalContext&) = delete;

    void SetCamera(const Camera& camera) { static_cast<Camera&>(*this) = camera; }

    // Nodes whose local matrices were computed in this pass carry the pass's
    // stamp; starting a new pass forgets them all at once.
    std::uint64_t GetPassStamp() const { return passStamp_; }
    void StartNewPass();

    Matrix parentWorld = Matrix::Identity;
    std::uint32_t flags = 0;
    std::int32_t time = 0;
    std::int32_t userValue = 0;
    LightSet lights;
    MaterialSet* materialOverride = nullptr;
    EffectMaterial* effectOverride = nullptr;
    RenderQueue* queue = nullptr;
    // While set, the next SceneNode::Draw runs the update pass first; that
    // call clears it and restores it when it returns.
    bool updateFirst = true;

private:
    std::uint64_t passStamp_ = 0;
};
