// The program's entry on Linux: makes the in-process platform libraries
// loadable, then hands over to WinMain as the platform would.

#include "platform/d3d9/in_process_library.h"
#include "platform/dinput8/in_process_library.h"
#include "saver/EntryPoint.h"

int main()
{
    varnholm::d3d9::RegisterInProcessLibrary();
    varnholm::dinput8::RegisterInProcessLibrary();
    return WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL);
}
