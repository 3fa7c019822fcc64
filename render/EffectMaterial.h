#pragma once
// A material layer drawn with shader effects: one compiled effect per light combination, the
// object's lights split into groups its techniques take, and one pass run per group, each
// after the first added onto the first with depth test "equal" and additive blending.

#include <cstdint>
#include <vector>

#include "d3dx9effect.h"
#include "device/DeviceObject.h"
#include "device/VertexFormat.h"
#include "foundation/Array.h"
#include "foundation/Object.h"
#include "foundation/OrderedMap.h"
#include "foundation/SharedPtr.h"
#include "foundation/String.h"
#include "render/Effect.h"
#include "render/EffectDescriptor.h"
#include "render/LightCombinations.h"
#include "render/LightSet.h"
#include "render/TechniqueInfo.h"

class EffectManager;
class EffectPoolHolder;
class MaterialSet;

// A light of the object being drawn with the name of its type ("DIR", "POINT", "SPOT", with a
// suffix when the material asks for one). The shared light itself is never written.
struct TypedLight
{
    SharedPtr<Light> light;
    String typeName;
};

// The lights one technique of the material draws in one run of its passes.
struct PassGroup
{
    // The technique that takes the group's lights (its effect, name, passes and light counts).
    const TechniqueInfo* technique = nullptr;
    std::vector<const TypedLight*> lights;
};

// One entry of a suffix list: the next count lights get the suffix on their type name.
struct LightSuffix
{
    String suffix;
    int32_t count = 0;
};

class EffectMaterial : public Object, public DeviceObject
{
public:
    // The material asks manager for its effects.
    explicit EffectMaterial(EffectManager& manager);
    ~EffectMaterial() override;

    // Joins the device objects; false without a device.
    virtual bool Init();
    // Whether the layers drawn with the material blend with what is behind them.
    virtual bool IsTransparent() const { return false; }
    // Prepares the draw of one layer of set on the object of its draw context: the light
    // groups and the object's parameters. passCount receives the passes to run (0 on failure,
    // and with nothing to draw). False without a draw context or without a loaded effect.
    virtual bool SetObjectParameters(MaterialSet* set, int32_t layer, int32_t& passCount) = 0;
    // Puts global pass `pass` of the groups on the device; false when there is none, or its
    // effect is not loaded.
    virtual bool BeginPass(int32_t pass);
    // Ends the last group's passes and returns the states the groups changed.
    virtual bool EndPasses();
    // The vertex layout the material's shaders read.
    virtual const VertexFormat& GetVertexFormat() const = 0;
    // The pool holder the material's effects were loaded with; null when they have none.
    virtual EffectPoolHolder* GetPoolHolder() { return nullptr; }

    // Marks the parameter handles stale (they are read again on next use).
    bool Invalidate() override;

    // Splits the lights of the set's draw context (the strongest maxLights of them; -1 for all)
    // into pass groups; passCount receives their passes. False without a draw context.
    bool PrepareLightGroups(MaterialSet* set, int32_t layer, int32_t maxLights, const Array<LightSuffix>& suffixes,
                            int32_t& passCount);
    // Moves into group the lights, in order, that one technique takes together. False when no
    // technique takes any of the lights left.
    bool BuildGroup(PassGroup& group);
    // Sets fog, ambient and the group's lights on its effect.
    void BindLights(const PassGroup& group, bool first);
    // Asks the manager for the effect of every light combination of types (from base, the
    // macros of each combination appended) into slots, and merges their techniques into the
    // material's. False when a combination's effect cannot be had.
    bool BuildPermutations(Array<SharedPtr<Effect>>& slots, const EffectDescriptor& base, int32_t firstTexCoord,
                           const LightTypeTable& types, int32_t budget, int32_t shaderBudget);

    // Registration names with their quality levels.
    const OrderedMap<String, int32_t>& GetNameTable() const { return nameTable_; }
    const TechniqueSet& GetTechniques() const { return techniques_; }
    const OrderedMap<String>& GetTechniqueNames() const { return techniqueNames_; }
    int32_t GetGroupCount() const { return groupCount_; }
    const PassGroup& GetGroup(int32_t index) const { return groups_[static_cast<size_t>(index)]; }

protected:
    // Handles of the per-light parameters of one light slot.
    struct LightHandles
    {
        D3DXHANDLE diffuse = nullptr;
        D3DXHANDLE specular = nullptr;
        D3DXHANDLE position = nullptr;
        D3DXHANDLE direction = nullptr;
        D3DXHANDLE attenuation = nullptr;
        D3DXHANDLE falloff = nullptr;
    };
    static constexpr int kLightBlocks = 3;  // Dir, Point, Spot
    static constexpr int kLightSlots = 8;

    // Reads the shared handles (fog, ambient, lights) from effect.
    void ReadLightHandles(ID3DXEffect* effect);
    void ClearGroups();
    void BindFog(ID3DXEffect* effect);
    // Sets the parameters of light slot slot + 1 from the light, in object space.
    void BindLight(ID3DXEffect* effect, const Light& light, int32_t slot);

    EffectManager& manager_;
    MaterialSet* set_ = nullptr;
    int32_t layer_ = 0;
    String defaultTechnique_;
    OrderedMap<String, int32_t> nameTable_;
    OrderedMap<String> techniqueNames_;
    // The light types the material handles, in the order their lights take slots.
    OrderedMap<String> lightTypes_;
    TechniqueSet techniques_{true};

    bool handlesStale_ = true;
    D3DXHANDLE ambient_ = nullptr;
    D3DXHANDLE fogEnable_ = nullptr;
    D3DXHANDLE rangeFogEnable_ = nullptr;
    D3DXHANDLE fogEnd_ = nullptr;
    D3DXHANDLE fogDelta_ = nullptr;
    LightHandles lightHandles_[kLightBlocks][kLightSlots];

private:
    // The object's lights, reduced and named; kept between draws so their storage is reused.
    LightSet lightSet_;
    std::vector<TypedLight> lights_;
    std::vector<bool> taken_;
    // Groups in use are the first groupCount_; the rest keep their storage for later draws.
    std::vector<PassGroup> groups_;
    int32_t groupCount_ = 0;
    std::vector<const String*> rejected_;
    // The effect begun by BeginPass and not yet ended.
    Effect* begun_ = nullptr;
    DWORD savedFogColor_ = 0;
    bool fogColorSaved_ = false;
};
