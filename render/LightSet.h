#pragma once
// An ambient colour and an insertion-ordered set of shared lights, keyed by
// the light's address. The traversal keeps one per pass and selects from it
// the lights that reach each drawn item.

#include <cstdint>

#include "foundation/AxisBox.h"
#include "foundation/Color.h"
#include "foundation/OrderedMap.h"
#include "foundation/SharedPtr.h"
#include "foundation/String.h"
#include "render/Light.h"

class LightSet
{
public:
    // Each light holds a text label: empty unless a caller names it (the effect materials keep a
    // light's type name there).
    using LightMap = OrderedMap<SharedPtr<Light>, String>;

    // Ambient (1, 1, 1, 1), no lights.
    LightSet() = default;
    LightSet(const LightSet& other) = default;
    LightSet& operator=(const LightSet& other);

    const Color& GetAmbient() const { return ambient_; }
    void SetAmbient(const Color& ambient) { ambient_ = ambient; }

    // Appends the light (a light already held keeps its place and takes the new label).
    void Add(const SharedPtr<Light>& light, const String& label = String());
    // Takes the light out; false when it was not held.
    bool Remove(const SharedPtr<Light>& light);
    bool Contains(const SharedPtr<Light>& light) const { return lights_.Contains(light); }
    // Releases every light; the ambient colour stays.
    void Clear() { lights_.Clear(); }
    std::int32_t Count() const { return lights_.count; }
    // The lights in set order: walk Count() entries from first.
    const LightMap& Lights() const { return lights_; }

    // out := this set's ambient colour and, in this set's order, the lights that reach box.
    void SelectForBox(AxisBox box, LightSet& out) const;
    // Cuts the set to at most maximum lights (-1: no maximum). Lights whose contributions for box
    // are exactly equal form a group; groups are kept in the order their value first appears and
    // refilled group by group, each in set order, until the maximum is reached.
    void SelectStrongest(AxisBox box, std::int32_t maximum);

private:
    Color ambient_;
    LightMap lights_;
};
