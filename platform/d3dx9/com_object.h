#pragma once
// The D3DX objects count their references as every platform object does.

#include "platform/win32/com_object.h"

namespace varnholm::d3dx9
{

template <typename Interface>
using ComObject = win32::ComObject<Interface>;

}  // namespace varnholm::d3dx9
