/*
 * Takes the loaded village apart. ChildrenOf copies a root's child list, so TakeApartVillage can
 * remove planes and lamps from the root while it walks that copy. Each lamp also becomes a glow
 * particle on the lamp emitter. TakeOutSnowGenerator detaches the snow node from its parent. Nodes
 * that are taken out pass to the caller through unique_ptr.
 */
#include "saver/VillageParts.h"

#include "foundation/Clock.h"
#include "foundation/TypeRegistry.h"
#include "saver/SnowSceneRules.h"

namespace
{

Particle LampGlowAt(const Vector3& position)
{
    Particle glow;
    glow.position = position;
    glow.width = 2.0f;
    glow.height = 2.0f;
    glow.color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    glow.textureRect = UvRect{0.0f, 0.0f, 1.0f, 1.0f};
    glow.velocity = Vector3(0.0f, 0.0f, 0.0f);
    // A lifetime of -1 is the never-expiring glow the header describes; the birth time is the
    // current clock.
    glow.lifetime = -1;
    glow.birthTime = Clock::Now();
    return glow;
}

}  // namespace

std::vector<SceneNode*> ChildrenOf(SceneNode& node)
{
    // The pointers are copied first because TakeApartVillage removes children from this map while
    // it loops, and a live walk along entry->next would not survive that.
    std::vector<SceneNode*> children;
    const auto& map = node.GetChildren();
    children.reserve(static_cast<std::size_t>(map.count));
    const auto* entry = map.first;
    for (int i = 0; i < map.count; ++i, entry = entry->next)
        children.push_back(entry->value);
    return children;
}

ParticleEmitter* AsEmitter(SceneObject* renderable)
{
    void* out = nullptr;
    // Cast fills out only when the renderable is a ParticleEmitter; a null renderable or any other
    // type gives null.
    if (renderable == nullptr || !renderable->Cast(TypeRegistry::TypeId<ParticleEmitter>(), out))
        return nullptr;
    return static_cast<ParticleEmitter*>(out);
}

void TakeApartVillage(SceneNode& root, ParticleEmitter& lampEmitter, VillageParts& parts)
{
    for (SceneNode* child : ChildrenOf(root))
    {
        const String name = child->GetName();
        const VillageNodeRole role = ClassifyVillageNode(name, child->GetUserData() != 0);
        if (role == VillageNodeRole::Stays)
            continue;
        // The node leaves the root's map here, and parts.ownedNodes holds it from then on.
        root.RemoveChild(name);
        parts.ownedNodes.emplace_back(child);
        Material& layer = child->GetMaterial().layers[0];
        layer.noFog = true;
        if (role == VillageNodeRole::Plane)
        {
            parts.planes.Push(child);
            continue;
        }
        lampEmitter.GetParticles().Push(LampGlowAt(child->GetTransform(true).GetPosition()));
        // Each glow raises the particle budget by one, so three lamps add three to the emitter's
        // maximum.
        lampEmitter.SetMaxParticles(lampEmitter.GetMaxParticles() + 1);
        // lampGroups stays parallel to the glows pushed above: the nth group belongs to the nth
        // glow.
        parts.lampGroups.push_back(LampBlinkGroup(name));
        layer.stages[0].SetAlphaSource(6);
        // Only the first lamp's material is kept; every glow is drawn with it.
        if (parts.lampMaterial == nullptr)
            parts.lampMaterial = &child->GetMaterial();
    }
}

std::unique_ptr<SceneNode> TakeOutSnowGenerator(SceneNode& root, bool pointSpritesAllowed)
{
    SceneNode* generator = root.FindByName(String("SnowGenerator"));
    // A root named SnowGenerator is refused, because the root itself is never taken out of the
    // tree.
    if (generator == nullptr || generator == &root)
        return nullptr;
    generator->GetMaterial().layers[0].noFog = true;
    if (ParticleEmitter* emitter = AsEmitter(generator->GetRenderable()))
    {
        if (!pointSpritesAllowed)
            emitter->SetPointSpritesAllowed(false);
    }
    // A generator without a parent is still handed out as owned.
    if (SceneNode* parent = generator->GetParent())
        parent->RemoveChild(generator->GetName());
    return std::unique_ptr<SceneNode>(generator);
}
