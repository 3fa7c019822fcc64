#pragma once
// What the effect runtime can tell beyond the D3DX interface, for diagnostics.

#include "d3dx9effect.h"

#include <string>

namespace varnholm::d3dx9
{

// The GL compiler's or linker's message for the last technique of `effect` that failed to link
// (empty when none failed).
std::string EffectLinkLog(ID3DXEffect* effect);

}  // namespace varnholm::d3dx9
