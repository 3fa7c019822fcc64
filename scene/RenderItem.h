#pragma once
// One queued draw: the renderable, the material it is drawn with and its own
// draw context, plus the scene node whose occlusion query brackets the draw.
// An item without a renderable is an occlusion proxy: the queue draws the
// box of its draw context, invisibly, inside the node's query.

#include <cstdint>

#include "render/DrawContext.h"

class MaterialSet;
class SceneNode;
class SceneObject;

struct RenderItem
{
    // Draw between the node's OcclusionQuery::Begin and End.
    bool occlusion = false;
    // Orders overlapping transparent items ("AlphaOrder").
    std::int32_t userValue = 0;
    SceneNode* node = nullptr;
    // Null for an occlusion proxy.
    SceneObject* renderable = nullptr;
    // Null for an occlusion proxy.
    MaterialSet* material = nullptr;
    DrawContext context;
};
