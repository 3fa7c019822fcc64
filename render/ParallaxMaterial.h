#pragma once
// The parallax effect material: "Parallax_T.fx" compiled for every mix of up to three
// directional and point lights, registered as "Bump" (level 130) and "Parallax" (level 100).

#include "foundation/Array.h"
#include "foundation/SharedPtr.h"
#include "render/Effect.h"
#include "render/EffectMaterial.h"
#include "render/EffectPoolHolder.h"

class ParallaxMaterial : public EffectMaterial
{
public:
    explicit ParallaxMaterial(EffectManager& manager);

    // Loads the effects of the nine light combinations; false without a device, when one of
    // them cannot be had, or when none has a valid technique.
    bool Init() override;
    bool SetObjectParameters(MaterialSet* set, int32_t layer, int32_t& passCount) override;
    // One stream of 72 bytes: position, normal, three texture-coordinate pairs, tangent and
    // binormal.
    const VertexFormat& GetVertexFormat() const override;
    EffectPoolHolder* GetPoolHolder() override { return &poolHolder_; }

    // Reads the parameter handles from the effect without lights; false when it is not loaded.
    bool ReadHandles();

    const Array<SharedPtr<Effect>>& GetEffectSlots() const { return slots_; }

private:
    // The effect of the combination without lights, when it is loaded.
    ID3DXEffect* FirstEffect() const;

    Array<SharedPtr<Effect>> slots_;
    EffectPoolHolder poolHolder_;
    D3DXHANDLE worldViewProj_ = nullptr;
    D3DXHANDLE worldView_ = nullptr;
    D3DXHANDLE eyePosition_ = nullptr;
    D3DXHANDLE diffuseMap_ = nullptr;
    D3DXHANDLE normalMap_ = nullptr;
    D3DXHANDLE specularMap_ = nullptr;
    D3DXHANDLE specularPower_ = nullptr;
    D3DXHANDLE offsetBias_ = nullptr;
};
