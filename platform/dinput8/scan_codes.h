#pragma once
// DirectInput scan codes (DIK_) from SDL's physical key codes.

#include <SDL2/SDL_scancode.h>

#include "dinput.h"

namespace varnholm::dinput8
{

/// The DIK_ code of a physical key; 0 for a key DirectInput has no code for.
BYTE ScanCodeFromSdl(SDL_Scancode scancode);

}  // namespace varnholm::dinput8
