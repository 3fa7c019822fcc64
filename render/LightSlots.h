#pragma once
// Maps the engine's lights onto the device's numbered lights for the
// fixed-function path. A light keeps its device index as long as possible:
// lights that leave the applied set are only disabled, so that they come back
// without a new SetLight, and the index of the light disabled longest ago is
// taken over when no free index is left. One instance serves every draw.

#include <cstdint>

#include "d3d9.h"
#include "device/DeviceObject.h"
#include "foundation/IdAllocator.h"
#include "foundation/OrderedMap.h"
#include "foundation/SharedPtr.h"
#include "render/LightSet.h"

class LightSlots : public DeviceObject
{
public:
    // Device light indices 0 to kHighestIndex can be handed out.
    static constexpr std::int32_t kHighestIndex = 100;

    using LightOrder = OrderedMap<SharedPtr<Light>>;

    // Empty sets, every index free.
    LightSlots();
    ~LightSlots() override;

    // The one instance every draw uses.
    static LightSlots& Instance();

    // Makes the device's enabled lights those of the set (and its ambient colour the render state
    // D3DRS_AMBIENT). Lights leaving the set are disabled first, so that the device's eight
    // enabled lights are not exceeded on the way. A light the device refuses to enable waits
    // among the disabled ones; a light that finds no index to take is skipped.
    void Apply(const LightSet& set);

    // The device forgets its lights on a reset: so do the slots.
    bool Invalidate() override;

    // Lights enabled on the device, in the order they were enabled.
    const LightOrder& Enabled() const { return enabled_; }
    // Lights holding an index but disabled, most recently disabled first.
    const LightOrder& Disabled() const { return disabled_; }

private:
    // Every light loses its index and flag; every index is free again.
    void Forget();
    void Disable(const SharedPtr<Light>& light);
    // An index for a light that holds none: a free one, else the index of the light disabled
    // longest ago (which then holds none); -1 when neither exists.
    std::int32_t TakeIndex();
    void Enable(const SharedPtr<Light>& light);

    LightOrder enabled_;
    LightOrder disabled_;
    IdAllocator freeIndices_{kHighestIndex};
    // The device the slots describe; a different one (or a reset) means they are forgotten.
    IDirect3DDevice9* device_ = nullptr;
};
