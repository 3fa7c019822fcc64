#pragma once
// Taking the loaded village apart, without a device: the planes and lamps
// out of its root, the snow generator out of the tree. What is taken out is
// owned by the caller from then on.

#include <memory>
#include <vector>

#include "foundation/List.h"
#include "render/MaterialSet.h"
#include "scene/ParticleEmitter.h"
#include "scene/SceneNode.h"

// What taking the village's root apart leaves beside the village.
struct VillageParts
{
    // The planes and lamps out of the tree, in walk order.
    std::vector<std::unique_ptr<SceneNode>> ownedNodes;
    // Drawn after the village, unfogged, in walk order.
    List<SceneNode*> planes;
    // Each lamp glow's blink group, in the order of the glows.
    std::vector<int> lampGroups;
    // The first lamp's material, which every glow is drawn with; null
    // without lamps.
    MaterialSet* lampMaterial = nullptr;
};

// Walks the root's direct children once, in child-map order. A plane (see
// ClassifyVillageNode) leaves the root unfogged; a lamp leaves it as a
// never-expiring 2 x 2 glow at the node's position appended to lampEmitter
// (whose budget grows by one), its material's first stage taking alpha from
// texture x diffuse. Other children stay.
void TakeApartVillage(SceneNode& root, ParticleEmitter& lampEmitter, VillageParts& parts);

// Takes the first node named "SnowGenerator" (letter case ignored, depth
// first; never the root itself) out of its parent, unfogged. Its emitter
// keeps point sprites only when pointSpritesAllowed. Null when there is none.
std::unique_ptr<SceneNode> TakeOutSnowGenerator(SceneNode& root, bool pointSpritesAllowed);

// The renderable as a particle emitter; null when it is none.
ParticleEmitter* AsEmitter(SceneObject* renderable);

// Every direct child of node, in child-map order, listed before any of them
// is taken out.
std::vector<SceneNode*> ChildrenOf(SceneNode& node);
