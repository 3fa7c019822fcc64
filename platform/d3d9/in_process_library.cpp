/*
 * Registers an in-process d3d9.dll whose Direct3DCreate9 export points at this library's function.
 */
#include "platform/d3d9/in_process_library.h"

#include "d3d9.h"
#include "platform/win32/module_registry.h"

namespace varnholm::d3d9
{

void RegisterInProcessLibrary()
{
    win32::RegisterInProcessLibrary("d3d9.dll", {{"Direct3DCreate9", win32::AsFarProc(&Direct3DCreate9)}});
}

}  // namespace varnholm::d3d9
