#pragma once
// The one cache of shader effects: compiled effects found by their descriptor, and the effect
// materials that material layers look up by name and quality level. Everything it makes lives
// until the manager goes.

#include <cstdint>

#include "data/SearchPath.h"
#include "foundation/Object.h"
#include "foundation/OrderedMap.h"
#include "foundation/SharedPtr.h"
#include "foundation/String.h"
#include "render/Effect.h"
#include "render/EffectDescriptor.h"

class EffectMaterial;
class EffectPoolHolder;

class EffectManager : public Object
{
public:
    EffectManager() = default;
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;
    // Releases every effect and deletes every effect material (both hold nothing of the device
    // once the application has invalidated its device objects).
    ~EffectManager() override;

    // The effect of the descriptor's source (resolved in the search path) and macros: the one
    // made before when there is one, else a newly loaded one. Empty when the source is not
    // found or does not load.
    SharedPtr<Effect> GetEffect(const EffectDescriptor& descriptor);

    // The effect material registered under name whose level is nearest to level, approached
    // from the side of the first one registered and never passing it; null when none is.
    EffectMaterial* FindMaterial(const String& name, int32_t level);

    // Creates and initialises the effect materials and registers each under its names; a
    // material whose initialisation fails is dropped. Records the time taken in the render
    // statistics as "effect_load_time". Always true.
    bool LoadMaterials();

    // Removes a destroyed effect from the maps.
    void OnDestroyed(Object* object) override;

    SearchPath& GetSearchPath() { return searchPath_; }
    // Effects currently held.
    int32_t GetEffectCount() const { return instanceReferences_.count; }

    // Registers an initialised material under each entry (name, level) of its name table, as
    // LoadMaterials does with its own. Does not take ownership.
    void RegisterVariants(EffectMaterial* material);

private:
    using VariantMap = OrderedMap<EffectMaterial*, int32_t>;

    // Forgets (and so releases) every effect loaded into the holder's pool.
    void DropEffectsOfPool(const EffectPoolHolder* holder);

    SearchPath searchPath_;
    OrderedMap<EffectDescriptor, SharedPtr<Effect>, EffectDescriptorOrder> instancesByDescriptor_{true};
    OrderedMap<Effect*, EffectDescriptor> descriptorsByInstance_{true};
    // Keyed by each effect's Object part, as the destruction notification names it.
    OrderedMap<Object*, SharedPtr<Effect>> instanceReferences_{true};
    OrderedMap<EffectMaterial*> templates_{true};
    // Name to the materials registered under it with their levels, in registration order.
    OrderedMap<String, VariantMap> variantsByName_;
};

// The program's effect manager.
extern EffectManager TheEffectManager;
