#pragma once
// The effect pool that all effects of one effect material share, so that parameters the effect
// files declare shared are set once for all of them.

#include "d3dx9effect.h"
#include "device/DeviceObject.h"

class EffectPoolHolder : public DeviceObject
{
public:
    EffectPoolHolder() = default;
    // Releases the pool.
    ~EffectPoolHolder() override;

    // The pool, created on first use; null when it cannot be created. The holder keeps it.
    ID3DXEffectPool* GetPool();

    // Releases the pool; effects loaded again after a reset make a new one.
    bool Invalidate() override;

private:
    void ReleasePool();

    ID3DXEffectPool* pool_ = nullptr;
};
