// Feeds arbitrary bytes to the effect compiler (preprocessor and parser, with two macros) and to
// the .fxo reader; whatever compiles is written and read back.

#include "platform/d3dx9/effect_model.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace varnholm::d3dx9;
    std::string error;
    ReadEffectBinary(data, size, &error);
    std::string source(reinterpret_cast<const char*>(data), size);
    EffectError effectError;
    auto effect = CompileEffectSource(source, {{"NUMDIR", "2"}, {"DIR1", ""}}, &effectError);
    if (effect)
    {
        auto bytes = WriteEffectBinary(*effect);
        if (!ReadEffectBinary(bytes.data(), bytes.size(), &error))
            std::abort();  // a compiled effect must always read back
    }
    return 0;
}
