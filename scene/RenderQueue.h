#pragma once
// The per-frame queue the draw pass fills with render items. Opaque items are
// drawn nearest first, occlusion-tested ones inside their node's query and
// ahead of the overlapping items queued after them; transparent items back to
// front, a smaller "AlphaOrder" first among overlapping ones. Items of a pass
// that tests no occlusion are bucketed by effect or texture instead. A node
// hidden in an earlier frame is queued as a proxy: its box drawn without
// colour inside its query, so that a later frame learns when it comes back.

#include <vector>

#include "foundation/List.h"
#include "foundation/OrderedMap.h"
#include "foundation/Status.h"

class Camera;
class DrawContext;
class EffectMaterial;
class Texture;
struct RenderItem;

class RenderQueue
{
public:
    // Proxies are drawn with the camera's matrices and eye.
    explicit RenderQueue(Camera* camera);
    RenderQueue(const RenderQueue&) = delete;
    RenderQueue& operator=(const RenderQueue&) = delete;
    // Clear, then frees the items of the buckets.
    ~RenderQueue();

    // Takes ownership of the item.
    void Enqueue(RenderItem* item);
    // Draws the buckets, then the opaque and the transparent items; the items
    // stay queued. Fails when any draw failed (the others are still drawn).
    Status DrawWithOcclusion();
    // Frees the opaque and transparent items. The buckets are kept: only the
    // destructor empties them.
    void Clear();

    // Items held, for callers that inspect the queue.
    int OpaqueCount() const;
    int TransparentCount() const;
    int BucketedCount() const;

private:
    using ItemList = List<RenderItem*>;
    using DistanceMap = OrderedMap<float, ItemList>;

    void EnqueueByEffectOrTexture(RenderItem* item);
    // Calls visit on each item of the list: the one queued last, then the
    // others in queue order.
    template <typename Visit>
    static void ForEachItem(const ItemList& items, Visit visit);
    template <typename Map>
    static int CountItems(const Map& map);
    template <typename Map>
    static void DeleteItems(Map& map);

    // Opaque items into the draw list, each occlusion-tested item ahead of
    // the run of overlapping items listed before it.
    void ListOpaqueItems();
    // Transparent items into the draw list, far to near, with a smaller user
    // value ahead of the overlapping items listed before it.
    void ListTransparentItems();
    Status DrawList(DrawContext& proxyContext);
    Status DrawProxy(RenderItem& item, DrawContext& proxyContext);

    Camera* camera_;
    OrderedMap<EffectMaterial*, ItemList> effectBuckets_;
    OrderedMap<Texture*, ItemList> textureBuckets_;
    DistanceMap opaque_{true};
    DistanceMap transparent_{true};
    // The draw list of the pass being drawn; kept to reuse its storage.
    std::vector<RenderItem*> drawList_;
};
