#pragma once

#include "windows_base.h"

namespace varnholm::dxdiag
{

/// A new DxDiag provider with one reference.
IUnknown* MakeProvider();

}  // namespace varnholm::dxdiag
