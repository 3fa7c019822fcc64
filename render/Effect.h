#pragma once
// One compiled effect: an effect source compiled (or loaded from the compiled-effect cache)
// with one macro set, its valid techniques and the lights each technique takes. Owned through
// SharedPtr; loaded again after every device reset.

#include "d3dx9effect.h"
#include "device/DeviceObject.h"
#include "foundation/Object.h"
#include "foundation/OrderedMap.h"
#include "foundation/String.h"
#include "render/EffectDescriptor.h"
#include "render/TechniqueInfo.h"

class Effect : public Object, public DeviceObject
{
public:
    Effect() = default;
    // Releases the loaded effect, if any.
    ~Effect() override;

    // Answers the Effect type id, then Object's.
    bool Cast(int typeId, void*& out) override;

    // True when loaded; otherwise loads again with the descriptor of the last successful load.
    bool Restore() override;
    // Releases the effect (loaded again on restore); an unloaded effect is left alone.
    bool Invalidate() override;

    // Compiles the descriptor's source with its macros, or reads the compiled effect from its
    // cache file, creates it on the device and records its valid techniques. The effect
    // registers as a device object (and stays registered whatever the result). False when the
    // source cannot be compiled or no device exists; the effect is then not loaded.
    bool Load(const EffectDescriptor& descriptor);

    // Makes the named technique current; false when the effect has no such valid technique.
    bool SetTechniqueByName(const String& name);

    bool IsLoaded() const { return effect_ != nullptr; }
    // The device effect; null while not loaded. No reference is added.
    ID3DXEffect* GetD3DEffect() const { return effect_; }
    const EffectDescriptor& GetDescriptor() const { return descriptor_; }
    // Valid technique names to their handles, in the effect's order.
    const OrderedMap<String, D3DXHANDLE>& GetTechniqueNames() const { return techniqueNames_; }
    const TechniqueSet& GetTechniques() const { return techniques_; }

private:
    void ReleaseEffect();
    void ReadTechniques();
    TechniqueInfo DescribeTechnique(const String& name, D3DXHANDLE handle);

    ID3DXEffect* effect_ = nullptr;
    EffectDescriptor descriptor_;
    OrderedMap<String, D3DXHANDLE> techniqueNames_;
    TechniqueSet techniques_{true};
};
