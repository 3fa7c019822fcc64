/*
 * Caches loaded effects in three maps, by descriptor, by instance and by Object part, so that a
 * descriptor lookup, a destruction notice and a pool drop each reach the same entry; every path
 * that forgets an effect clears it from all three. Effect materials are owned through templates_
 * and indexed by name in variantsByName_, which FindMaterial walks in registration order.
 */
#include "render/EffectManager.h"

#include "foundation/Clock.h"
#include "render/EffectMaterial.h"
#include "render/ParallaxMaterial.h"
#include "render/RenderStats.h"

EffectManager TheEffectManager;

EffectManager::~EffectManager()
{
    // The name index holds bare pointers to the materials, so it is emptied before they are
    // deleted.
    variantsByName_.Clear();
    const OrderedMap<EffectMaterial*>::Node* material = templates_.first;
    for (int32_t i = 0; i < templates_.count; ++i, material = material->next)
        delete material->key;
    templates_.Clear();
    // Detached first: the maps are emptied here, not by the notifications.
    const OrderedMap<Object*, SharedPtr<Effect>>::Node* effect = instanceReferences_.first;
    for (int32_t i = 0; i < instanceReferences_.count; ++i, effect = effect->next)
        effect->value->SetObserver(nullptr);
    descriptorsByInstance_.Clear();
    instancesByDescriptor_.Clear();
    instanceReferences_.Clear();
}

SharedPtr<Effect> EffectManager::GetEffect(const EffectDescriptor& descriptor)
{
    EffectDescriptor key = descriptor;
    const bool found = searchPath_.Locate(key.source);
    // The map is searched even when the source was not found. Flags and pool holder take no part
    // in the order, so a descriptor that differs only in them gets the effect made earlier.
    if (const auto* entry = instancesByDescriptor_.Find(key))
        return entry->value;
    if (!found)
        return SharedPtr<Effect>();
    SharedPtr<Effect> effect(new Effect);
    if (!effect->Load(key))
        return SharedPtr<Effect>();
    effect->SetObserver(this);
    instanceReferences_.Insert(effect.Get(), effect);
    instancesByDescriptor_.Insert(key, effect);
    descriptorsByInstance_.Insert(effect.Get(), key);
    return effect;
}

EffectMaterial* EffectManager::FindMaterial(const String& name, int32_t level)
{
    // An unknown name gets an empty entry here, and so the result is null.
    const VariantMap& variants = variantsByName_.InsertIfAbsent(name)->value;
    EffectMaterial* pick = nullptr;
    int32_t pickLevel = 0;
    const VariantMap::Node* variant = variants.first;
    for (int32_t i = 0; i < variants.count; ++i, variant = variant->next)
    {
        const int32_t candidate = variant->value;
        // The pick moves towards the requested level from the side it started on, never past it.
        const bool closerFromBelow = pickLevel < level && pickLevel < candidate && candidate <= level;
        const bool closerFromAbove = pickLevel > level && level <= candidate && candidate < pickLevel;
        // The first variant is always taken. With levels 1, 3 and 5 registered in that order and 4
        // asked for, the pick is 1, then 3 from below, and 5 is refused because it passes 4, so
        // the result is 3. With 5, 1 and 3 registered, 5 stays, because 1 and 3 lie on the other
        // side of 4.
        if (pick == nullptr || closerFromBelow || closerFromAbove)
        {
            pick = variant->key;
            pickLevel = candidate;
        }
    }
    return pick;
}

bool EffectManager::LoadMaterials()
{
    const Stopwatch stopwatch;
    // Every template in the set is initialised and registered, not only the one just added.
    templates_.Insert(new ParallaxMaterial(*this));
    // Collected first: dropping a material changes the set being walked.
    Array<EffectMaterial*> materials(0, templates_.count);
    const OrderedMap<EffectMaterial*>::Node* entry = templates_.first;
    for (int32_t i = 0; i < templates_.count; ++i, entry = entry->next)
        materials.GetOrGrow(i) = entry->key;
    for (EffectMaterial* material : materials)
    {
        if (material->Init())
        {
            RegisterVariants(material);
            continue;
        }
        // Its effects would keep pointing at the material's pool holder.
        DropEffectsOfPool(material->GetPoolHolder());
        templates_.Erase(material);
        delete material;
    }
    RenderStats::Instance().Table(RenderStats::kLoadTimeTable)
        .SetChildValue(StatEffectLoadTime, static_cast<int32_t>(stopwatch.Elapsed()));
    return true;
}

void EffectManager::RegisterVariants(EffectMaterial* material)
{
    const OrderedMap<String, int32_t>& names = material->GetNameTable();
    const OrderedMap<String, int32_t>::Node* name = names.first;
    for (int32_t i = 0; i < names.count; ++i, name = name->next)
        variantsByName_.InsertIfAbsent(name->key)->value.Insert(material, name->value);
}

void EffectManager::OnDestroyed(Object* object)
{
    auto* reference = instanceReferences_.Find(object);
    if (reference == nullptr)
        return;
    Effect* effect = reference->value.Get();
    // The descriptor removed from descriptorsByInstance_ is the key removed from
    // instancesByDescriptor_.
    instancesByDescriptor_.Erase(descriptorsByInstance_.Erase(effect));
    instanceReferences_.Erase(object);
}

void EffectManager::DropEffectsOfPool(const EffectPoolHolder* holder)
{
    if (holder == nullptr)
        return;
    Array<Object*> dropped;
    const OrderedMap<Object*, SharedPtr<Effect>>::Node* entry = instanceReferences_.first;
    for (int32_t i = 0; i < instanceReferences_.count; ++i, entry = entry->next)
    {
        if (entry->value->GetDescriptor().poolHolder == holder)
            dropped.GetOrGrow(dropped.Count()) = entry->key;
    }
    for (Object* object : dropped)
    {
        SharedPtr<Effect> effect = instanceReferences_.Get(object);
        // Detached first, as in the destructor, so the maps are emptied here and not by the
        // notification; the local reference keeps the effect alive through the erasures.
        effect->SetObserver(nullptr);
        instancesByDescriptor_.Erase(descriptorsByInstance_.Erase(effect.Get()));
        instanceReferences_.Erase(object);
    }
}
