/*
 * Holds one effect pool. The first GetPool makes it, and destruction or a device reset releases
 * it, after which GetPool makes another.
 */
#include "render/EffectPoolHolder.h"

EffectPoolHolder::~EffectPoolHolder()
{
    ReleasePool();
}

ID3DXEffectPool* EffectPoolHolder::GetPool()
{
    // A failed create leaves the pointer null, so the next call tries again.
    if (pool_ == nullptr && FAILED(D3DXCreateEffectPool(&pool_)))
        pool_ = nullptr;
    return pool_;
}

bool EffectPoolHolder::Invalidate()
{
    ReleasePool();
    return true;
}

void EffectPoolHolder::ReleasePool()
{
    if (pool_ != nullptr)
        pool_->Release();
    pool_ = nullptr;
}
