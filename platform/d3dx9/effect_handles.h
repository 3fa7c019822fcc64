#pragma once
// Effect handles: interned names. A handle is the address of a name kept for the life of the
// process, so one name gives the same handle in every effect, and any effect can look a handle
// up by the name behind it. Values that were never handed out are not names: ResolveHandle
// rejects them without reading through them.

#include "d3dx9effect.h"

#include <string>

namespace varnholm::d3dx9
{

enum class HandleKind : uint8_t
{
    Parameter,
    Technique,
    Annotation
};

struct HandleName
{
    HandleKind kind = HandleKind::Parameter;
    std::string name;
    // Annotations only: what carries the annotation.
    HandleKind ownerKind = HandleKind::Parameter;
    std::string owner;
};

// The handle of a parameter or technique name.
D3DXHANDLE InternHandle(HandleKind kind, const std::string& name);
// The handle of annotation `name` of a technique or parameter.
D3DXHANDLE InternAnnotationHandle(HandleKind ownerKind, const std::string& owner, const std::string& name);

// The name behind a handle; null for null and for any value that is not a handle.
const HandleName* ResolveHandle(D3DXHANDLE handle);

}  // namespace varnholm::d3dx9
