// Conversion between flexible vertex formats and vertex declarations, with
// D3DX's element order, types, offsets and usages.

#include "d3dx9mesh.h"
#include "platform/d3d9/vertex_format.h"

#include <cstring>

namespace
{

using varnholm::d3d9::FloatDeclType;
using varnholm::d3d9::kDeclTypeBytes;
using varnholm::d3d9::TexCoordComponents;

// Terminator element; on every rejection it is written to declarator[0], so the caller reads an
// empty declaration instead of a half-built one.
constexpr D3DVERTEXELEMENT9 kEnd = D3DDECL_END();

// Two elements match only when stream, offset, type, method, usage and usage index all agree;
// every field is compared one by one.
bool SameElement(const D3DVERTEXELEMENT9& a, const D3DVERTEXELEMENT9& b)
{
    return a.Stream == b.Stream && a.Offset == b.Offset && a.Type == b.Type && a.Method == b.Method &&
           a.Usage == b.Usage && a.UsageIndex == b.UsageIndex;
}

}  // namespace

// Appends elements on stream 0 in a fixed order: position, blend weights, blend indices, normal,
// point size, diffuse, specular, then texture sets. Each element starts at the running offset left
// by the one before it, and the array must have room for MAX_FVF_DECL_SIZE entries.
HRESULT WINAPI D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 declarator[MAX_FVF_DECL_SIZE])
{
    if (declarator == nullptr)
        return D3DERR_INVALIDCALL;
    UINT count = 0;
    WORD offset = 0;
    // Writes at count, then advances offset by the byte size of the type, so elements are packed
    // with no gaps in the order they are added.
    auto add = [&](BYTE type, BYTE usage, BYTE index)
    {
        declarator[count++] = {0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index};
        offset = static_cast<WORD>(offset + kDeclTypeBytes[type]);
    };
    // Setting both last-beta flags at once has no single meaning, so that pattern is rejected
    // below.
    const DWORD lastBeta = fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR);
    const DWORD texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (lastBeta == (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR) || texCount > 8 ||
        (fvf & D3DFVF_RESERVED0))
    {
        declarator[0] = kEnd;
        return D3DERR_INVALIDCALL;
    }
    switch (const DWORD position = fvf & D3DFVF_POSITION_MASK)
    {
        // No position bits means no position element, so the declaration starts at whatever comes
        // next, such as the normal.
        case 0:
            break;
        case D3DFVF_XYZ:
            add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
            break;
        case D3DFVF_XYZW:
            add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0);
            break;
        case D3DFVF_XYZRHW:
            add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0);
            break;
        default:
        {
            // Position codes that fall between the handled ones but outside XYZB1..XYZB5 have no
            // element layout.
            if (position < D3DFVF_XYZB1 || position > D3DFVF_XYZB5)
            {
                declarator[0] = kEnd;
                return D3DERR_INVALIDCALL;
            }
            add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
            // This gives 1 to 5 betas: XYZB1 (6) gives (6-4)/2 = 1, and XYZB5 (14) gives 5.
            const UINT betas = (position - D3DFVF_XYZRHW) / 2;  // XYZB1 is 6, XYZB5 is 14
            // With a last-beta flag, the last beta holds blend indices rather than a weight. For
            // example, XYZB5 with UBYTE4 gives four float weights and one UBYTE4 index element.
            const UINT weights = lastBeta != 0 ? betas - 1 : betas;
            // This is only reached by XYZB5 with no last-beta flag: five weights do not fit in a
            // FLOAT4.
            if (weights > 4)
            {
                declarator[0] = kEnd;
                return D3DERR_INVALIDCALL;
            }
            // XYZB1 with a last-beta flag has zero weights, so only the index element follows the
            // position.
            if (weights > 0)
                add(FloatDeclType(weights), D3DDECLUSAGE_BLENDWEIGHT, 0);
            if (lastBeta == D3DFVF_LASTBETA_UBYTE4)
                add(D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, 0);
            if (lastBeta == D3DFVF_LASTBETA_D3DCOLOR)
                add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES, 0);
            break;
        }
    }
    if (fvf & D3DFVF_NORMAL)
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    if (fvf & D3DFVF_PSIZE)
        add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
    if (fvf & D3DFVF_DIFFUSE)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    if (fvf & D3DFVF_SPECULAR)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    // The usage index equals the set number, and the component count comes from the size bits of
    // that set.
    for (UINT set = 0; set < texCount; ++set)
        add(FloatDeclType(TexCoordComponents(fvf, set)), D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(set));
    declarator[count] = kEnd;
    return D3D_OK;
}

// Builds a candidate code from the usages, then regenerates its declaration with
// D3DXDeclaratorFromFVF and compares element by element. On any failure *fvf stays 0.
HRESULT WINAPI D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* declarator, DWORD* fvf)
{
    if (declarator == nullptr || fvf == nullptr)
        return D3DERR_INVALIDCALL;
    *fvf = 0;
    // Read a candidate code from the usages, then accept it only when its own
    // declaration is exactly the one given (order, types and offsets included).
    DWORD code = 0;
    UINT betas = 0;
    UINT texSets = 0;
    UINT count = 0;
    // Stops at the terminator (stream 0xFF) or after MAX_FVF_DECL_SIZE elements, whichever comes
    // first.
    for (; count < MAX_FVF_DECL_SIZE && declarator[count].Stream != 0xFF; ++count)
    {
        const D3DVERTEXELEMENT9& e = declarator[count];
        switch (e.Usage)
        {
            case D3DDECLUSAGE_POSITION:
                // Any type other than FLOAT4 is read as XYZ; a wrong type is rejected later by the
                // comparison, not here.
                code |= e.Type == D3DDECLTYPE_FLOAT4 ? D3DFVF_XYZW : D3DFVF_XYZ;
                break;
            case D3DDECLUSAGE_POSITIONT:
                code |= D3DFVF_XYZRHW;
                break;
            case D3DDECLUSAGE_BLENDWEIGHT:
                // Counts float components: FLOAT1 adds 1 and FLOAT4 adds 4. Other types add
                // nothing, and the comparison then rejects them.
                if (e.Type <= D3DDECLTYPE_FLOAT4)
                    betas += e.Type - D3DDECLTYPE_FLOAT1 + 1u;
                break;
            case D3DDECLUSAGE_BLENDINDICES:
                // Indices take one beta slot and choose the last-beta kind from their type.
                betas += 1;
                code |= e.Type == D3DDECLTYPE_UBYTE4 ? D3DFVF_LASTBETA_UBYTE4 : D3DFVF_LASTBETA_D3DCOLOR;
                break;
            case D3DDECLUSAGE_NORMAL:
                code |= D3DFVF_NORMAL;
                break;
            case D3DDECLUSAGE_PSIZE:
                code |= D3DFVF_PSIZE;
                break;
            case D3DDECLUSAGE_COLOR:
                // Index 0 is diffuse and any other index is specular; an index above 1 fails the
                // comparison because its regenerated element has index 1.
                code |= e.UsageIndex == 0 ? D3DFVF_DIFFUSE : D3DFVF_SPECULAR;
                break;
            case D3DDECLUSAGE_TEXCOORD:
                if (e.UsageIndex >= 8 || e.Type > D3DDECLTYPE_FLOAT4)
                    return D3DERR_INVALIDCALL;
                // texSets becomes the highest index plus one. A gap in the indices makes the
                // regenerated declaration hold a set the input lacks, so the comparison fails.
                texSets = e.UsageIndex + 1u > texSets ? e.UsageIndex + 1u : texSets;
                switch (e.Type)
                {
                    case D3DDECLTYPE_FLOAT1:
                        code |= D3DFVF_TEXCOORDSIZE1(e.UsageIndex);
                        break;
                    case D3DDECLTYPE_FLOAT3:
                        code |= D3DFVF_TEXCOORDSIZE3(e.UsageIndex);
                        break;
                    case D3DDECLTYPE_FLOAT4:
                        code |= D3DFVF_TEXCOORDSIZE4(e.UsageIndex);
                        break;
                    // FLOAT2 needs no bits: size bits of zero mean two components.
                    default:
                        break;
                }
                break;
            // Usages such as tangent have no FVF bit, so the declaration cannot be expressed as a
            // code.
            default:
                return D3DERR_INVALIDCALL;
        }
    }
    // No terminator was found within the limit.
    if (count == MAX_FVF_DECL_SIZE)
        return D3DERR_INVALIDCALL;
    if (betas > 0)
    {
        // Betas can only be encoded with a plain XYZ position, and at most five of them.
        if ((code & D3DFVF_POSITION_MASK) != D3DFVF_XYZ || betas > 5)
            return D3DERR_INVALIDCALL;
        // Maps the beta count back to an XYZBn code. FLOAT3 weights plus UBYTE4 indices give betas
        // 4, so 4 + 8 = 12 (XYZB4) with LASTBETA_UBYTE4 set.
        code = (code & ~static_cast<DWORD>(D3DFVF_POSITION_MASK)) | static_cast<DWORD>(4 + 2 * betas);
    }
    code |= texSets << D3DFVF_TEXCOUNT_SHIFT;
    D3DVERTEXELEMENT9 expected[MAX_FVF_DECL_SIZE];
    if (FAILED(D3DXDeclaratorFromFVF(code, expected)))
        return D3DERR_INVALIDCALL;
    // The check includes the terminator slot: at i == count the regenerated list must end too, so
    // extra expected elements also fail.
    for (UINT i = 0; i <= count; ++i)
    {
        const bool end = i == count;
        if (end ? expected[i].Stream != 0xFF : !SameElement(expected[i], declarator[i]))
            return D3DERR_INVALIDCALL;
    }
    *fvf = code;
    return D3D_OK;
}
