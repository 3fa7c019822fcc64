#pragma once
// Loaded modules: the program itself, shared libraries opened with dlopen and
// the in-process stand-ins that answer for platform library names.

#include "windows_base.h"

namespace varnholm::win32
{

// The program's own module handle (GetModuleHandleA(NULL)).
HMODULE ProgramModule();

}  // namespace varnholm::win32
