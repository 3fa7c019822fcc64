#pragma once
// Makes LoadLibraryA("dinput8.dll") find this stand-in.

namespace varnholm::dinput8
{

/// Registers "dinput8.dll" with its export DirectInput8Create. The program
/// calls it once at start-up, before anything loads the library.
void RegisterInProcessLibrary();

}  // namespace varnholm::dinput8
