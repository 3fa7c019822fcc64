#pragma once
// The table of resources compiled into the program. The assembler file that
// varnholm_resources() generates defines it; a program without resources
// gets an empty table.

#include <cstddef>
#include <cstdint>
#include <span>

#include "windows_base.h"

namespace varnholm::win32
{

// One resource, laid out exactly as the generated assembler writes it.
struct ResourceEntry
{
    const char* typeName;  // null when the type is a number
    std::uintptr_t typeId;
    const char* name;  // null when the name is a number
    std::uintptr_t id;
    const BYTE* data;  // followed by one zero byte, so text resources are terminated
    std::uint64_t size;
};
static_assert(sizeof(ResourceEntry) == 48);

// Every resource of the program.
std::span<const ResourceEntry> ProgramResources();

// The resource whose type and name match (numbers exactly, text ignoring
// letter case); null when there is none.
const ResourceEntry* FindProgramResource(LPCSTR name, LPCSTR type);

// The bytes of a resource found by numeric id and type, or an empty span.
std::span<const BYTE> ResourceBytes(LPCSTR name, LPCSTR type);

}  // namespace varnholm::win32
