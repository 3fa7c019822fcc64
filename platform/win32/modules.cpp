// Modules: the program's own handle.

#include "module_table.h"
#include "winbase.h"

namespace varnholm::win32
{

namespace
{
HINSTANCE__ programModule{};
}

HMODULE ProgramModule()
{
    return &programModule;
}

}  // namespace varnholm::win32

HMODULE GetModuleHandleA(LPCSTR moduleName)
{
    if (moduleName == nullptr)
    {
        return varnholm::win32::ProgramModule();
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}
