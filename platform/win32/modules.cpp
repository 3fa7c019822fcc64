// Modules: the program's own handle, shared libraries over dlopen, and the
// in-process stand-ins registered under platform library names.

#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "module_registry.h"
#include "module_table.h"
#include "winbase.h"

namespace varnholm::win32
{

namespace
{

// Keeps one table of loaded modules behind a single mutex and hands out each Module's address as
// its HMODULE. LoadLibraryA first looks the folder-less, case-folded file name up among the
// registered in-process libraries: it either copies the registered exports into a new Module or
// counts one more reference on the existing one. Any other name goes to dlopen. GetProcAddress and
// FreeLibrary accept a handle only if it is found in that table. They then resolve through dlsym
// or the copied export map, or drop a reference, closing and erasing the Module when the count
// reaches zero. The program's own handle lives outside the table.
struct Module
{
    std::string name;    // file name without folder, for GetModuleHandleA
    void* dl = nullptr;  // dlopen handle, or null for an in-process library
    // Copied from the registration when the module is first loaded, so a later re-registration
    // does not change it; empty for dlopen modules.
    std::map<std::string, FARPROC> exports;
    // Starts at one for the loading call; each further LoadLibraryA of the same module adds one
    // and each FreeLibrary removes one.
    int references = 1;
};

// Guards inProcessLibraries and loadedModules; every entry point that reads or changes them takes
// it first.
std::mutex modulesMutex;
// Only its address is used, as the program's handle; it is never in loadedModules, so FindLoaded
// rejects it and GetProcAddress or FreeLibrary on it fail with ERROR_INVALID_HANDLE.
HINSTANCE__ programModule{};
std::map<std::string, std::vector<LibraryExport>> inProcessLibraries;  // by lower-case file name
// unique_ptr keeps each Module at a fixed address while the vector grows, which the handles rely
// on.
std::vector<std::unique_ptr<Module>> loadedModules;

// Keeps what follows the last '/' or '\', so "C:\sys\D3D9.dll" gives "D3D9.dll"; a name with
// neither is returned whole.
std::string FileName(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Casting to unsigned char first keeps tolower defined for bytes above 127.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

HMODULE HandleOf(Module* module)
{
    return reinterpret_cast<HMODULE>(module);
}

// A handle counts only if it equals the address of a live Module, so a stale or unknown handle
// gives null instead of being dereferenced.
Module* FindLoaded(HMODULE handle)
{
    for (const auto& module : loadedModules)
    {
        if (HandleOf(module.get()) == handle)
        {
            return module.get();
        }
    }
    return nullptr;
}

}  // namespace

HMODULE ProgramModule()
{
    return &programModule;
}

void RegisterInProcessLibrary(const std::string& fileName, std::initializer_list<LibraryExport> exports)
{
    std::lock_guard lock(modulesMutex);
    // Assignment replaces an earlier list under the same name; a duplicate export name within one
    // list ends with the last entry when a module is loaded.
    inProcessLibraries[Lower(FileName(fileName))] = std::vector<LibraryExport>(exports);
}

void UnregisterInProcessLibrary(const std::string& fileName)
{
    std::lock_guard lock(modulesMutex);
    inProcessLibraries.erase(Lower(FileName(fileName)));
}

}  // namespace varnholm::win32

using namespace varnholm::win32;

HMODULE GetModuleHandleA(LPCSTR moduleName)
{
    if (moduleName == nullptr)
    {
        return ProgramModule();
    }
    std::lock_guard lock(modulesMutex);
    // Matches any loaded module, in-process or dlopen, by folder-less, case-folded name, and
    // leaves its reference count unchanged.
    const std::string wanted = Lower(FileName(moduleName));
    for (const auto& module : loadedModules)
    {
        if (Lower(module->name) == wanted)
        {
            return HandleOf(module.get());
        }
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HMODULE LoadLibraryA(LPCSTR fileName)
{
    if (fileName == nullptr || fileName[0] == '\0')
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard lock(modulesMutex);
    const std::string name = FileName(fileName);
    // Registered names win over files on disk: "X\D3D9.DLL" finds the "d3d9.dll" registration and
    // never reaches dlopen.
    const auto inProcess = inProcessLibraries.find(Lower(name));
    if (inProcess != inProcessLibraries.end())
    {
        for (const auto& module : loadedModules)
        {
            // Only in-process modules (dl null) are reused here, so a dlopen module of the same
            // name does not take the reference.
            if (module->dl == nullptr && Lower(module->name) == Lower(name))
            {
                ++module->references;
                return HandleOf(module.get());
            }
        }
        auto module = std::make_unique<Module>();
        module->name = name;
        for (const LibraryExport& entry : inProcess->second)
        {
            module->exports[entry.name] = entry.function;
        }
        loadedModules.push_back(std::move(module));
        return HandleOf(loadedModules.back().get());
    }

    std::string path = fileName;
    // Backslashes become '/' so dlopen sees a POSIX path.
    std::replace(path.begin(), path.end(), '\\', '/');
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (dl == nullptr)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // dlopen hands back the same handle for a library already open and raises its own count, so
    // that count is dropped again and the existing Module counts the reference instead.
    for (const auto& module : loadedModules)
    {
        if (module->dl == dl)
        {
            dlclose(dl);  // already loaded: one more reference to the same module
            ++module->references;
            return HandleOf(module.get());
        }
    }
    auto module = std::make_unique<Module>();
    module->name = name;
    module->dl = dl;
    loadedModules.push_back(std::move(module));
    return HandleOf(loadedModules.back().get());
}

FARPROC GetProcAddress(HMODULE handle, LPCSTR procName)
{
    // IS_INTRESOURCE is true for a name whose pointer value is an ordinal; null names and ordinals
    // fail before the lock is taken.
    if (procName == nullptr || IS_INTRESOURCE(procName))
    {
        SetLastError(ERROR_PROC_NOT_FOUND);  // exports by number are not supported
        return nullptr;
    }
    std::lock_guard lock(modulesMutex);
    Module* module = FindLoaded(handle);
    if (module == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    FARPROC function = nullptr;
    if (module->dl != nullptr)
    {
        function = reinterpret_cast<FARPROC>(dlsym(module->dl, procName));
    }
    else if (const auto found = module->exports.find(procName); found != module->exports.end())
    {
        function = found->second;
    }
    if (function == nullptr)
    {
        SetLastError(ERROR_PROC_NOT_FOUND);
    }
    return function;
}

BOOL FreeLibrary(HMODULE handle)
{
    std::lock_guard lock(modulesMutex);
    Module* module = FindLoaded(handle);
    if (module == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (--module->references > 0)
    {
        return TRUE;
    }
    // An in-process module has nothing to close and reports success; a dlopen module reports
    // dlclose's result, but is erased from the table either way.
    const bool closed = module->dl == nullptr || dlclose(module->dl) == 0;
    std::erase_if(loadedModules, [module](const auto& m) { return m.get() == module; });
    return closed ? TRUE : FALSE;
}
