/*
 * Sorts queued render items into maps keyed by distance to the eye and into effect or texture
 * buckets, then draws each pass from a flat draw list. Enqueue picks the map. DrawWithOcclusion
 * draws the buckets, fills drawList_ from the opaque map and draws it, then does the same for the
 * transparent map. DrawList brackets occlusion-tested items with their node's query and sends
 * items without a renderable to DrawProxy as colourless boxes. The queue owns every item and frees
 * it through DeleteItems.
 */
#include "scene/RenderQueue.h"

#include "device/DeviceStateCache.h"
#include "render/Camera.h"
#include "render/DrawContext.h"
#include "render/MaterialSet.h"
#include "scene/OcclusionProxyCube.h"
#include "scene/RenderItem.h"
#include "scene/SceneNode.h"
#include "scene/SceneObject.h"
#include "scene/TraversalContext.h"

namespace
{

float DistanceToEye(const RenderItem& item)
{
    // Distance from the eye to the centre of the world box; items at exactly the same distance
    // share one list in the map.
    const D3DXVECTOR3 apart = item.context.eye - item.context.worldBox.centre;
    return D3DXVec3Length(&apart);
}

// Draws a queued renderable with its material pointed at the item's context.
Status DrawRenderable(RenderItem& item)
{
    return DrawWithContext(*item.renderable, *item.material, item.context);
}

// Inserts item into list: walking from the back while keepWalking holds for
// the walked item, it goes right after the first item that fails the test,
// or to the front when every item passes.
template <typename KeepWalking>
void InsertBeforeRun(std::vector<RenderItem*>& list, RenderItem* item, KeepWalking keepWalking)
{
    // Example: with list A, B, C and an item that overlaps C and B but not A, the walk stops at A
    // and the list becomes A, item, B, C.
    auto position = list.end();
    while (position != list.begin() && keepWalking(**(position - 1)))
        --position;
    list.insert(position, item);
}

// The unit cube scaled to the box and moved to its centre.
Matrix BoxMatrix(const AxisBox& box)
{
    // Sizes go on the diagonal and the centre in the fourth row, the translation row of a
    // row-vector matrix.
    Matrix m = Matrix::Identity;
    m.m[0][0] = box.size.x;
    m.m[1][1] = box.size.y;
    m.m[2][2] = box.size.z;
    m.m[3][0] = box.centre.x;
    m.m[3][1] = box.centre.y;
    m.m[3][2] = box.centre.z;
    m.kind = Matrix::KindNoRotation;
    m.valid = 1;
    return m;
}

}  // namespace

template <typename Visit>
void RenderQueue::ForEachItem(const ItemList& items, Visit visit)
{
    const ItemList::Node* node = items.Cursor();
    // Takes exactly Count steps along next, starting at the cursor rather than at the first node.
    for (int i = 0; i < items.Count(); ++i, node = node->next)
        visit(node->value);
}

template <typename Map>
int RenderQueue::CountItems(const Map& map)
{
    int count = 0;
    const auto* entry = map.first;
    for (int i = 0; i < map.count; ++i, entry = entry->next)
        count += entry->value.Count();
    return count;
}

template <typename Map>
void RenderQueue::DeleteItems(Map& map)
{
    const auto* entry = map.first;
    // The lists hold raw pointers, so the map is cleared right after the items are freed.
    for (int i = 0; i < map.count; ++i, entry = entry->next)
        ForEachItem(entry->value, [](RenderItem* item) { delete item; });
    map.Clear();
}

RenderQueue::RenderQueue(Camera* camera) : camera_(camera) {}

RenderQueue::~RenderQueue()
{
    Clear();
    DeleteItems(effectBuckets_);
    DeleteItems(textureBuckets_);
}

void RenderQueue::Enqueue(RenderItem* item)
{
    // Transparency is checked first: a transparent item is sorted by distance even when its pass
    // tests no occlusion. An item without a material is never treated as transparent.
    if (item->material != nullptr && item->material->NeedsTransparentQueue())
        transparent_.InsertIfAbsent(DistanceToEye(*item))->value.Push(item);
    else if ((item->context.flags & TraversalContext::FlagNoOcclusion) != 0)
        EnqueueByEffectOrTexture(item);
    else
        opaque_.InsertIfAbsent(DistanceToEye(*item))->value.Push(item);
}

void RenderQueue::EnqueueByEffectOrTexture(RenderItem* item)
{
    EffectMaterial* effect = item->context.effectOverride;
    // An effect override in the context takes precedence over the material's first-layer effect.
    if (effect == nullptr && item->material != nullptr)
        effect = item->material->FirstLayerEffect();
    if (effect != nullptr)
    {
        effectBuckets_.InsertIfAbsent(effect)->value.Push(item);
        return;
    }
    // Items with no material or no base texture all share the bucket keyed by null.
    Texture* texture = item->material != nullptr ? item->material->layers[0].maps[BaseMap].texture : nullptr;
    textureBuckets_.InsertIfAbsent(texture)->value.Push(item);
}

void RenderQueue::Clear()
{
    DeleteItems(opaque_);
    DeleteItems(transparent_);
}

int RenderQueue::OpaqueCount() const
{
    return CountItems(opaque_);
}

int RenderQueue::TransparentCount() const
{
    return CountItems(transparent_);
}

int RenderQueue::BucketedCount() const
{
    return CountItems(effectBuckets_) + CountItems(textureBuckets_);
}

Status RenderQueue::DrawWithOcclusion()
{
    Status result = StatusOk;
    // Buckets: each map from the bucket made last, then in creation order.
    const auto drawBuckets = [&](const auto& buckets)
    {
        const auto* entry = buckets.cursor;
        for (int i = 0; i < buckets.count; ++i, entry = entry->next)
            ForEachItem(entry->value, [&](RenderItem* item) { result.Combine(DrawRenderable(*item)); });
    };
    drawBuckets(effectBuckets_);
    drawBuckets(textureBuckets_);

    // One context serves every proxy: it carries the camera, and DrawProxy overwrites its world
    // matrix for each box.
    DrawContext proxyContext;
    if (camera_ != nullptr)
        proxyContext.SetCamera(*camera_);

    // ListOpaqueItems and ListTransparentItems both rebuild drawList_, so each list is drawn
    // before the next one is built.
    ListOpaqueItems();
    result.Combine(DrawList(proxyContext));
    ListTransparentItems();
    result.Combine(DrawList(proxyContext));
    return result;
}

void RenderQueue::ListOpaqueItems()
{
    drawList_.clear();
    // Nearest first, so that occluders are drawn before what they hide.
    const auto* entry = opaque_.first;
    for (int i = 0; i < opaque_.count; ++i, entry = entry->next)
    {
        ForEachItem(entry->value,
                    [&](RenderItem* item)
                    {
                        if (!item->occlusion)
                        {
                            drawList_.push_back(item);
                            return;
                        }
                        InsertBeforeRun(drawList_, item,
                                        [&](const RenderItem& listed)
                                        { return AxisBox::Overlaps(item->context.worldBox, listed.context.worldBox); });
                    });
    }
}

void RenderQueue::ListTransparentItems()
{
    drawList_.clear();
    // Walks the map backwards from the entry before first, so the largest distances, the farthest
    // items, are listed first.
    const auto* entry = transparent_.first->prev;
    for (int i = 0; i < transparent_.count; ++i, entry = entry->prev)
    {
        ForEachItem(entry->value,
                    [&](RenderItem* item)
                    {
                        InsertBeforeRun(drawList_, item,
                                        [&](const RenderItem& listed)
                                        {
                                            // Example: A with user value 0 is listed, then B with
                                            // 5, and an item with 2 overlaps B. B is passed, A
                                            // stops the walk, and the list becomes A, item, B. An
                                            // item with 5 would not pass B, since equal values
                                            // keep queue order.
                                            return listed.userValue > item->userValue &&
                                                   AxisBox::Overlaps(item->context.worldBox, listed.context.worldBox);
                                        });
                    });
    }
}

Status RenderQueue::DrawList(DrawContext& proxyContext)
{
    Status result = StatusOk;
    for (RenderItem* item : drawList_)
    {
        // A proxy that cannot be drawn must not be counted: its query would
        // report 0 pixels and keep the node hidden for good. Without a new
        // result the node is judged visible again next frame.
        if (item->renderable == nullptr && !OcclusionProxyCube::Instance().EnsureGeometry())
        {
            // One undrawable proxy fails the whole pass, but the later items are still drawn.
            result = StatusFail;
            continue;
        }
        // Only flagged items that have a node get a query; a flagged item without a node is drawn
        // plainly.
        OcclusionQuery* query = item->occlusion && item->node != nullptr ? &item->node->GetOcclusionQuery() : nullptr;
        if (query != nullptr)
            query->Begin();
        if (item->renderable != nullptr)
            result.Combine(DrawRenderable(*item));
        else
            result.Combine(DrawProxy(*item, proxyContext));
        if (query != nullptr)
            query->End();
    }
    drawList_.clear();
    return result;
}

Status RenderQueue::DrawProxy(RenderItem& item, DrawContext& proxyContext)
{
    OcclusionProxyCube& cube = OcclusionProxyCube::Instance();
    DWORD colorWrite = 0;
    // The previous mask is put back only when the state cache knows it; otherwise colour writes
    // stay off after the proxy.
    const bool known = DeviceStateCache::GetRenderState(D3DRS_COLORWRITEENABLE, colorWrite);
    DeviceStateCache::SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    // The box comes from the item's own context, but it is drawn with the shared camera context
    // and the cube's material.
    proxyContext.SetWorld(BoxMatrix(item.context.worldBox));
    const Status result = DrawWithContext(cube, cube.GetMaterial(), proxyContext);
    if (known)
        DeviceStateCache::SetRenderState(D3DRS_COLORWRITEENABLE, colorWrite);
    return result;
}
