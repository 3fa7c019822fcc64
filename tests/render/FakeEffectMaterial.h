#pragma once
// An effect material that answers transparency as told.

#include "render/EffectMaterial.h"

class FakeEffectMaterial : public EffectMaterial
{
public:
    explicit FakeEffectMaterial(bool transparent = false) : transparent_(transparent) {}

    bool IsTransparent() const override { return transparent_; }

private:
    bool transparent_;
};
