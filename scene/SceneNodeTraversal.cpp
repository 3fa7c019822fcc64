// The update and draw passes over a scene tree.
#include "scene/SceneNode.h"

#include <memory>

#include "device/Application.h"
#include "foundation/MathUtil.h"
#include "foundation/TypeRegistry.h"
#include "render/RenderStats.h"
#include "scene/FrustumTest.h"
#include "scene/MeshRenderable.h"
#include "scene/RenderItem.h"
#include "scene/RenderQueue.h"
#include "scene/SceneObject.h"
#include "scene/TraversalContext.h"

namespace
{

const String kNoCullKey("NoCull");
const String kBoneType("Bone");

bool StatisticsEnabled()
{
    return RenderStats::Instance().IsEnabled();
}

bool QueriesSupported()
{
    return CurrentApplication != nullptr && CurrentApplication->SupportsOcclusionQueries();
}

bool CanQuery(const TraversalContext& context)
{
    return context.queue != nullptr && QueriesSupported();
}

}  // namespace

bool SceneNode::UpdateSubtree()
{
    TraversalContext context;
    Update(context);
    return true;
}

void SceneNode::UpdateLocalMatrices(TraversalContext& context)
{
    if (localMatricesPass_ == context.GetPassStamp())
        return;
    localMatricesPass_ = context.GetPassStamp();
    Matrix tracks = Matrix::Identity;
    if (tracks_.Count() > 0)
    {
        if ((context.flags & TraversalContext::FlagAnimate) != 0)
            tracks_.EvaluateAt(static_cast<float>(context.time), tracks);
        else
            tracks_.Evaluate(tracks);
    }
    local_ = Matrix::Multiply(tracks, transform_.GetMatrix());
    objectLocal_ = Matrix::Multiply(objectTransform_.GetMatrix(), local_);
}

bool SceneNode::IsSkippedByUpdate(const TraversalContext& context) const
{
    const bool hasTracks = (stateFlags_ & StateHasTracks) != 0;
    const bool running = (stateFlags_ & StateRunning) != 0;
    if (hasTracks)
        return !running && (context.flags & TraversalContext::FlagAnimate) == 0;
    return !running && (stateFlags_ & StateDirty) == 0;
}

bool SceneNode::GatherBox(TraversalContext& context, AxisBox& out)
{
    // The renderable's box is in object space, offset by the object
    // transform; the children's boxes are already in this node's space. Only
    // the renderable's box takes the object transform: applied to the
    // children's too, it would move their boxes away from where they are
    // drawn, and frustum culling would drop children that are in view.
    bool found = renderable_ != nullptr && renderable_->IsValid();
    if (found)
        AxisBox::Transform(out, renderable_->GetBox(), objectTransform_.GetMatrix());
    ForEachChild(
        [&](SceneNode& child)
        {
            child.Update(context);
            if (!child.valid)
                return;
            if (found)
                AxisBox::Merge(out, out, child.box);
            else
                out = child.box;
            found = true;
        });
    return found;
}

void SceneNode::Update(TraversalContext& context)
{
    if (IsSkippedByUpdate(context))
        return;
    AxisBox subtree;
    if (options_.Test(OptionExplicitBounds))
    {
        // "Bounds" stops the descent; the box stands for the node's object.
        UpdateLocalMatrices(context);
        AxisBox::Transform(box, explicitBounds_, objectLocal_);
        valid = true;
    }
    else if (GatherBox(context, subtree))
    {
        UpdateLocalMatrices(context);
        AxisBox::Transform(box, subtree, local_);
        valid = true;
    }
    else
    {
        valid = false;
    }
    stateFlags_ &= ~static_cast<std::uint32_t>(StateDirty);
}

bool SceneNode::IsOccluded(TraversalContext& context, bool queryWanted, const AxisBox& worldBox)
{
    DWORD pixels = 0;
    if (!queryWanted || !occlusionQuery_.GetResult(pixels) || pixels != 0)
        return false;
    if (StatisticsEnabled())
        RenderStats::Instance().Add(StatOccluded, CountForStatistics());
    // With the eye inside the box the hidden node may be all around it: its
    // proxy would be clipped by the near plane and never count a pixel.
    const float edge = 2.0f * context.GetNearPlane();
    const AxisBox eyeCube{context.GetEye(), Vector3(edge, edge, edge)};
    return AxisBox::ClassifyBox(worldBox, eyeCube) == ContainmentOutside;
}

void SceneNode::FillItem(TraversalContext& context, bool occluded, bool queryWanted, const AxisBox& worldBox,
                         RenderItem& item)
{
    item.occlusion = queryWanted;
    item.node = this;
    DrawContext& drawContext = item.context;
    drawContext.worldBox = worldBox;
    // A proxy needs the camera as much as a renderable does: its distance,
    // and so its place in the queue, is measured from the eye.
    drawContext.SetCamera(context);
    if (occluded)
        return;
    item.renderable = renderable_;
    item.material = context.materialOverride != nullptr ? context.materialOverride : &material_;
    item.userValue = (context.flags & TraversalContext::FlagContextUserValue) != 0 ? context.userValue : userData_;
    if (context.effectOverride != nullptr)
        drawContext.effectOverride = context.effectOverride;
    void* mesh = nullptr;
    if (renderable_->Cast(TypeRegistry::TypeId<MeshRenderable>(), mesh))
        drawContext.SetWorld(objectWorld_);
    drawContext.flags = context.flags;
    drawContext.time = context.time;
    if ((context.flags & TraversalContext::FlagAllLights) != 0)
        drawContext.lights = context.lights;
    else
        context.lights.SelectForBox(worldBox, drawContext.lights);
}

void SceneNode::EmitItem(TraversalContext& context, bool occluded, bool queryWanted, const AxisBox& worldBox)
{
    if (context.queue == nullptr)
    {
        // Drawn at once and dropped: no need for the heap. Without a queue
        // there is no query either, so the item is never a proxy.
        RenderItem item;
        FillItem(context, occluded, queryWanted, worldBox, item);
        DrawWithContext(*renderable_, *item.material, item.context);
        return;
    }
    auto item = std::make_unique<RenderItem>();
    FillItem(context, occluded, queryWanted, worldBox, *item);
    context.queue->Enqueue(item.release());
}

bool SceneNode::Draw(TraversalContext& context)
{
    bool queryWanted = options_.Test(OptionOcclusionCandidate) &&
                       (context.flags & TraversalContext::FlagNoOcclusion) == 0 && CanQuery(context);
    const bool wasFirst = context.updateFirst;
    const auto finish = [&]
    {
        context.updateFirst = wasFirst;
        if (wasFirst)
            context.StartNewPass();
    };
    if (wasFirst)
    {
        Update(context);
        if ((context.flags & TraversalContext::FlagTestStartNode) != 0 && CanQuery(context))
            queryWanted = true;
        if (StatisticsEnabled())
            RenderStats::Instance().Add(StatNodes, CountForStatistics());
        context.updateFirst = false;
    }
    UpdateLocalMatrices(context);

    AxisBox worldBox = box;
    if (context.parentWorld.kind != Matrix::KindIdentity)
        AxisBox::Transform(worldBox, box, context.parentWorld);

    const bool mayCull = valid && properties_.FindChild(kNoCullKey) == nullptr &&
                         (context.flags & (TraversalContext::FlagNoCulling | TraversalContext::FlagMatricesOnly)) == 0;
    if (mayCull && FrustumTest(worldBox, context) == FrustumOutside)
    {
        if (StatisticsEnabled())
            RenderStats::Instance().Add(StatClipped, CountForStatistics());
        finish();
        return true;
    }

    const bool occluded = IsOccluded(context, queryWanted, worldBox);

    const Matrix parentWorld = context.parentWorld;
    objectWorld_ = Matrix::Multiply(objectLocal_, parentWorld);
    if (faceX_ || faceY_ || faceZ_)
        FaceCamera(context, objectWorld_);
    context.parentWorld = Matrix::Multiply(local_, parentWorld);
    if (typeName_ == kBoneType)
        skinMatrix_ = Matrix::Multiply(boneOffset_, objectWorld_);

    const bool hasItem = occluded || (renderable_ != nullptr && (context.flags & TraversalContext::FlagMatricesOnly) == 0);
    if (hasItem)
        EmitItem(context, occluded, queryWanted, worldBox);
    if (!occluded && (context.flags & TraversalContext::FlagNoChildren) == 0)
        ForEachChild([&](SceneNode& child) { child.Draw(context); });

    context.parentWorld = parentWorld;
    finish();
    return true;
}
