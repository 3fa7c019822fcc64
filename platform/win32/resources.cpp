// Resources compiled into the program: FindResourceA and its companions over
// the table that the build generates from the program's resource list.

#include <strings.h>

#include <cstdlib>

#include "resource_table.h"
#include "module_table.h"
#include "winbase.h"

// Defined by the generated assembler of a program that has resources; weak so
// that a program without any links with an empty table.
extern "C"
{
    extern const varnholm::win32::ResourceEntry varnholm_resource_table[] __attribute__((weak));
    extern const std::uint64_t varnholm_resource_count __attribute__((weak));
}

namespace varnholm::win32
{

namespace
{

bool MatchesKey(const char* entryText, std::uintptr_t entryId, LPCSTR key)
{
    if (IS_INTRESOURCE(key))
    {
        return entryText == nullptr && entryId == reinterpret_cast<std::uintptr_t>(key);
    }
    // A name "#123" means the number 123, as the platform reads it.
    if (key[0] == '#')
    {
        char* end = nullptr;
        const unsigned long number = std::strtoul(key + 1, &end, 10);
        return *end == '\0' && number <= 0xffff && entryText == nullptr && entryId == number;
    }
    return entryText != nullptr && strcasecmp(entryText, key) == 0;
}

}  // namespace

std::span<const ResourceEntry> ProgramResources()
{
    if (&varnholm_resource_count == nullptr || varnholm_resource_table == nullptr)
    {
        return {};
    }
    return {varnholm_resource_table, static_cast<std::size_t>(varnholm_resource_count)};
}

const ResourceEntry* FindProgramResource(LPCSTR name, LPCSTR type)
{
    if (name == nullptr || type == nullptr)
    {
        return nullptr;
    }
    for (const ResourceEntry& entry : ProgramResources())
    {
        if (MatchesKey(entry.typeName, entry.typeId, type) && MatchesKey(entry.name, entry.id, name))
        {
            return &entry;
        }
    }
    return nullptr;
}

std::span<const BYTE> ResourceBytes(LPCSTR name, LPCSTR type)
{
    const ResourceEntry* entry = FindProgramResource(name, type);
    if (entry == nullptr)
    {
        return {};
    }
    return {entry->data, static_cast<std::size_t>(entry->size)};
}

}  // namespace varnholm::win32

using varnholm::win32::ResourceEntry;

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type)
{
    if (module != nullptr && module != varnholm::win32::ProgramModule())
    {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    const ResourceEntry* entry = varnholm::win32::FindProgramResource(name, type);
    if (entry == nullptr)
    {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(entry));
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource)
{
    if (resource == nullptr)
    {
        return nullptr;
    }
    return const_cast<BYTE*>(reinterpret_cast<const ResourceEntry*>(resource)->data);
}

LPVOID LockResource(HGLOBAL data)
{
    return data;
}

DWORD SizeofResource(HMODULE module, HRSRC resource)
{
    if (resource == nullptr)
    {
        return 0;
    }
    const auto size = reinterpret_cast<const ResourceEntry*>(resource)->size;
    return size > 0xffffffffu ? 0xffffffffu : static_cast<DWORD>(size);
}
