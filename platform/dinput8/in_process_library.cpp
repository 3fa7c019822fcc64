/*
 * Registers "dinput8.dll" with the win32 module registry, with DirectInput8Create as its single
 * named export, so a loaded library resolves to this code.
 */
#include "platform/dinput8/in_process_library.h"

#include "dinput.h"
#include "platform/win32/module_registry.h"

namespace varnholm::dinput8
{

void RegisterInProcessLibrary()
{
    win32::RegisterInProcessLibrary("dinput8.dll",
                                    {{"DirectInput8Create", win32::AsFarProc(&DirectInput8Create)}});
}

}  // namespace varnholm::dinput8
