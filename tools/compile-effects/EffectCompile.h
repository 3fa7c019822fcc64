#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Array.h"
#include "render/EffectDescriptor.h"

namespace varnholm::effects
{

// Compiles effect source with a macro set through the D3DX effect compiler into the compiled
// effect the engine loads (".fxo"). False with the compiler's message (naming `sourceName`
// and the line) when the source does not compile.
bool CompileEffect(const std::string& source, const std::string& sourceName, const Array<MacroDefinition>& macros,
                   std::vector<uint8_t>& compiled, std::string& error);

}  // namespace varnholm::effects
