// Conversions between vertex formats and FVF codes.
#include "device/VertexFormat.h"

#include "d3dx9.h"

namespace
{

constexpr D3DVERTEXELEMENT9 kEnd = D3DDECL_END();

}  // namespace

void VertexFormat::SetFromFvf(DWORD fvf)
{
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    // The END marker is written first because the conversion's result is not checked; if it fails,
    // SetElements sees an empty list.
    declaration[0] = kEnd;
    D3DXDeclaratorFromFVF(fvf, declaration);
    SetElements(declaration);
}

DWORD VertexFormat::GetStreamFvf(int stream) const
{
    VertexFormat streamFormat;
    GetStreamElements(stream, streamFormat);
    DWORD fvf = 0;
    // Only that stream's elements are converted; a layout that has no FVF equivalent yields 0.
    if (FAILED(D3DXFVFFromDeclarator(streamFormat.elements_, &fvf)))
        return 0;
    return fvf;
}
