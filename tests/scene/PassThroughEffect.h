#pragma once
// An effect material with one pass that binds nothing (the draw then runs on
// the states already set) and reads its own vertex layout: position, normal
// and two texture coordinates. It records the layers it was asked to draw.

#include <vector>

#include "device/VertexFormat.h"
#include "render/EffectManager.h"
#include "render/EffectMaterial.h"

class PassThroughEffect : public EffectMaterial
{
public:
    PassThroughEffect() : EffectMaterial(TheEffectManager) { format_.SetFromFvf(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2); }

    bool SetObjectParameters(MaterialSet*, int32_t layer, int32_t& passCount) override
    {
        layers.push_back(layer);
        passCount = 1;
        return true;
    }
    bool BeginPass(int32_t) override { return true; }
    bool EndPasses() override { return true; }
    const VertexFormat& GetVertexFormat() const override { return format_; }

    std::vector<int32_t> layers;

private:
    VertexFormat format_;
};
