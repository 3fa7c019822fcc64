#pragma once
// An effect material that answers transparency as told and draws nothing.

#include "device/VertexFormat.h"
#include "render/EffectManager.h"
#include "render/EffectMaterial.h"

class FakeEffectMaterial : public EffectMaterial
{
public:
    explicit FakeEffectMaterial(bool transparent = false) : EffectMaterial(TheEffectManager), transparent_(transparent)
    {
    }

    bool IsTransparent() const override { return transparent_; }
    bool SetObjectParameters(MaterialSet*, int32_t, int32_t& passCount) override
    {
        passCount = 0;
        return false;
    }
    const VertexFormat& GetVertexFormat() const override { return format_; }

private:
    bool transparent_;
    VertexFormat format_;
};

// Registered under one name at one level in the manager it is given; draws nothing.
class NamedStubMaterial : public EffectMaterial
{
public:
    NamedStubMaterial(EffectManager& manager, const char* name, int32_t level) : EffectMaterial(manager)
    {
        nameTable_.Insert(name, level);
    }
    bool SetObjectParameters(MaterialSet*, int32_t, int32_t& passCount) override
    {
        passCount = 0;
        return false;
    }
    const VertexFormat& GetVertexFormat() const override { return format_; }

private:
    VertexFormat format_;
};
