#pragma once
// Makes LoadLibraryA("d3d9.dll") find this stand-in.

namespace varnholm::d3d9
{

/// Registers "d3d9.dll" with its export Direct3DCreate9. The program calls it
/// once at start-up, before anything loads the library.
void RegisterInProcessLibrary();

}  // namespace varnholm::d3d9
