#pragma once
// Platform libraries that live inside the program: the Direct3D 9 and
// DirectInput 8 stand-ins answer LoadLibraryA("d3d9.dll") and
// LoadLibraryA("dinput8.dll") with their exported functions, as the real
// libraries would.

#include <initializer_list>
#include <string>

#include "windows.h"

namespace varnholm::win32
{

struct LibraryExport
{
    const char* name;
    FARPROC function;
};

// Registers (or replaces) an in-process library under a file name such as
// "d3d9.dll" (compared without regard to letter case or folder). Call it
// before the program loads the library.
void RegisterInProcessLibrary(const std::string& fileName, std::initializer_list<LibraryExport> exports);

// Removes a registration (for tests); modules already loaded stay usable until freed.
void UnregisterInProcessLibrary(const std::string& fileName);

// Turns any function pointer into the FARPROC that GetProcAddress returns.
template <typename Function>
FARPROC AsFarProc(Function* function)
{
    return reinterpret_cast<FARPROC>(function);
}

}  // namespace varnholm::win32
