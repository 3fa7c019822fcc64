#include "render/LightSet.h"

#include <vector>

LightSet& LightSet::operator=(const LightSet& other)
{
    ambient_ = other.ambient_;
    lights_.Assign(other.lights_);
    return *this;
}

void LightSet::Add(const SharedPtr<Light>& light, const String& label)
{
    if (LightMap::Node* held = lights_.Find(light))
    {
        held->value = label;
        return;
    }
    // A new entry goes right after the cursor: put the cursor on the last entry to append.
    lights_.cursor = lights_.first->prev;
    lights_.Insert(light, label, 1);
}

bool LightSet::Remove(const SharedPtr<Light>& light)
{
    if (!lights_.Contains(light))
        return false;
    lights_.Erase(light);
    return true;
}

void LightSet::SelectForBox(AxisBox box, LightSet& out) const
{
    out.Clear();
    out.ambient_ = ambient_;
    const LightMap::Node* entry = lights_.first;
    for (int i = 0; i < lights_.count; ++i, entry = entry->next)
    {
        if (entry->key->TestBox(box))
            out.Add(entry->key, entry->value);
    }
}

void LightSet::SelectStrongest(AxisBox box, std::int32_t maximum)
{
    struct Candidate
    {
        SharedPtr<Light> light;
        String label;
        float contribution;
        bool taken;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(static_cast<std::size_t>(lights_.count));
    const LightMap::Node* entry = lights_.first;
    for (int i = 0; i < lights_.count; ++i, entry = entry->next)
        candidates.push_back({entry->key, entry->value, entry->key->Contribution(box), false});

    lights_.Clear();
    const auto full = [&] { return maximum >= 0 && lights_.count >= maximum; };
    // Each light not yet taken opens the group of its contribution value.
    for (std::size_t group = 0; group < candidates.size() && !full(); ++group)
    {
        if (candidates[group].taken)
            continue;
        const float value = candidates[group].contribution;
        for (std::size_t i = group; i < candidates.size() && !full(); ++i)
        {
            Candidate& candidate = candidates[i];
            // The opener joins its own group even when its value is a NaN, which equals nothing.
            if (!candidate.taken && (i == group || candidate.contribution == value))
            {
                candidate.taken = true;
                Add(candidate.light, candidate.label);
            }
        }
    }
}
