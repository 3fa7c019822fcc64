#pragma once
// A device on an offscreen window with helpers to build effects the way the engine does:
// compile the source with macros, then create the effect from the compiled bytes.

#include "d3dx9.h"
#include "platform/d3d9/device_fixture.h"

#include <string>
#include <utility>
#include <vector>

class EffectTest : public DeviceTest
{
protected:
    void TearDown() override;

    // Compiles `source` with the macros (name, definition) and creates the effect from the bytes.
    // Null on failure, with the error text in `errors` when given.
    ID3DXEffect* Create(const std::string& source,
                        const std::vector<std::pair<std::string, std::string>>& macros, ID3DXEffectPool* pool,
                        std::string* errors = nullptr);
    // A pool released at tear-down.
    ID3DXEffectPool* NewPool();
    // An effect released at tear-down; the test fails when it cannot be made.
    ID3DXEffect* Keep(ID3DXEffect* effect);

    std::vector<ID3DXEffect*> effects;
    std::vector<ID3DXEffectPool*> pools;
};
