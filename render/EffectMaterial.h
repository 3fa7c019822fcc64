#pragma once
// A material layer drawn with shader effects instead of fixed-function stages.
// Effect materials are made and owned by the effect manager; layers only point to them.

class EffectMaterial
{
public:
    virtual ~EffectMaterial() = default;

    // Whether layers drawn with this material need the transparent treatment
    // (alpha test and blending). Opaque unless a material says otherwise.
    virtual bool IsTransparent() const { return false; }
};
