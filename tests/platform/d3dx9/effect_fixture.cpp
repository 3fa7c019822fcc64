/*
 * Backs EffectTest's helpers. Create turns (name, definition) pairs into a null-terminated
 * D3DXMACRO list, compiles the source and builds an effect on the fixture's device from the
 * compiled bytes, optionally in a pool. NewPool and Keep record what they return so that TearDown
 * releases it. Each of those releases is expected to drop the last reference, with effects
 * released before pools and both before the device fixture tears down.
 */
#include "effect_fixture.h"

void EffectTest::TearDown()
{
    for (ID3DXEffect* effect : effects)
        EXPECT_EQ(effect->Release(), 0u);
    for (ID3DXEffectPool* pool : pools)
        EXPECT_EQ(pool->Release(), 0u);
    // The lists are emptied after the releases, so no pointer is released twice.
    effects.clear();
    pools.clear();
    DeviceTest::TearDown();
}

ID3DXEffect* EffectTest::Create(const std::string& source,
                                const std::vector<std::pair<std::string, std::string>>& macros,
                                ID3DXEffectPool* pool, std::string* errors)
{
    // The entries point into the strings of `macros`, so they are valid only while that argument
    // lives; the terminating null pair is appended last.
    std::vector<D3DXMACRO> defines;
    for (const auto& [name, definition] : macros)
        defines.push_back({name.c_str(), definition.c_str()});
    defines.push_back({nullptr, nullptr});
    ID3DXEffectCompiler* compiler = nullptr;
    ID3DXBuffer* messages = nullptr;
    if (D3DXCreateEffectCompiler(source.data(), static_cast<UINT>(source.size()), defines.data(), nullptr, 0,
                                 &compiler, &messages) != D3D_OK)
    {
        if (errors != nullptr && messages != nullptr)
            *errors = static_cast<const char*>(messages->GetBufferPointer());
        if (messages != nullptr)
            messages->Release();
        return nullptr;
    }
    ID3DXBuffer* compiled = nullptr;
    // No error buffer is passed, so compile messages after a successful create are not kept.
    EXPECT_EQ(compiler->CompileEffect(0, &compiled, nullptr), D3D_OK);
    compiler->Release();
    ID3DXEffect* effect = nullptr;
    // `messages` is reused as the error output of effect creation.
    const HRESULT result = D3DXCreateEffect(device, compiled->GetBufferPointer(), compiled->GetBufferSize(),
                                            nullptr, nullptr, 0, pool, &effect, &messages);
    compiled->Release();
    if (result != D3D_OK)
    {
        // A failed create must leave `effect` null, so the caller receives null.
        EXPECT_EQ(effect, nullptr);
        if (errors != nullptr && messages != nullptr)
            *errors = static_cast<const char*>(messages->GetBufferPointer());
    }
    if (messages != nullptr)
        messages->Release();
    return effect;
}

ID3DXEffectPool* EffectTest::NewPool()
{
    ID3DXEffectPool* pool = nullptr;
    EXPECT_EQ(D3DXCreateEffectPool(&pool), D3D_OK);
    // Only non-null pools are recorded, so TearDown never releases a null pointer.
    if (pool != nullptr)
        pools.push_back(pool);
    return pool;
}

ID3DXEffect* EffectTest::Keep(ID3DXEffect* effect)
{
    EXPECT_NE(effect, nullptr);
    if (effect != nullptr)
        effects.push_back(effect);
    // Returns its argument so it can wrap Create inline.
    return effect;
}
