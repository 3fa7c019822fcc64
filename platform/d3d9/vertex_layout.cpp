/*
 * Translates D3D9 vertex descriptions into VertexLayout records that bind each element to a fixed
 * attribute slot. LayoutFromFvf walks the FVF bits in a fixed order (position, normal, point size,
 * diffuse, specular, texture sets) and packs every element into stream 0 at running offsets taken
 * from kDeclTypeBytes, then stores the total as fvfStride. LayoutFromDeclaration instead copies
 * stream, offset and type from each element up to END and maps usage and index to a slot with
 * SlotOf. Both reset the layout first and set the has* flags, pretransformed and texCoordSize as
 * they go.
 */
#include "platform/d3d9/vertex_layout.h"

namespace varnholm::d3d9
{
namespace
{

// Rows follow D3DDECLTYPE order, so a declaration type indexes the table directly; GL_BGRA as the
// size makes OpenGL read the four stored bytes B, G, R, A as components R, G, B, A.
constexpr DeclTypeInfo kDeclTypes[] = {
    {1, GL_FLOAT, GL_FALSE},                        // D3DDECLTYPE_FLOAT1
    {2, GL_FLOAT, GL_FALSE},                        // D3DDECLTYPE_FLOAT2
    {3, GL_FLOAT, GL_FALSE},                        // D3DDECLTYPE_FLOAT3
    {4, GL_FLOAT, GL_FALSE},                        // D3DDECLTYPE_FLOAT4
    {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE},           // D3DDECLTYPE_D3DCOLOR: bytes B, G, R, A
    {4, GL_UNSIGNED_BYTE, GL_FALSE},                // D3DDECLTYPE_UBYTE4
    {2, GL_SHORT, GL_FALSE},                        // D3DDECLTYPE_SHORT2
    {4, GL_SHORT, GL_FALSE},                        // D3DDECLTYPE_SHORT4
    {4, GL_UNSIGNED_BYTE, GL_TRUE},                 // D3DDECLTYPE_UBYTE4N
    {2, GL_SHORT, GL_TRUE},                         // D3DDECLTYPE_SHORT2N
    {4, GL_SHORT, GL_TRUE},                         // D3DDECLTYPE_SHORT4N
    {2, GL_UNSIGNED_SHORT, GL_TRUE},                // D3DDECLTYPE_USHORT2N
    {4, GL_UNSIGNED_SHORT, GL_TRUE},                // D3DDECLTYPE_USHORT4N
    {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE},  // D3DDECLTYPE_UDEC3
    {4, GL_INT_2_10_10_10_REV, GL_TRUE},            // D3DDECLTYPE_DEC3N
    {2, GL_HALF_FLOAT, GL_FALSE},                   // D3DDECLTYPE_FLOAT16_2
    {4, GL_HALF_FLOAT, GL_FALSE},                   // D3DDECLTYPE_FLOAT16_4
};
static_assert(std::size(kDeclTypes) == D3DDECLTYPE_UNUSED, "one row per declaration type");

// Usages other than texture coordinates and colour map only at index 0; TEXCOORD 3 gives slot 9,
// COLOR 1 gives kSlotSpecular, and POSITIONT shares the position slot.
GLuint SlotOf(BYTE usage, BYTE index)
{
    switch (usage)
    {
        case D3DDECLUSAGE_POSITION:
        case D3DDECLUSAGE_POSITIONT:
            return index == 0 ? kSlotPosition : kSlotNone;
        case D3DDECLUSAGE_BLENDWEIGHT:
            return index == 0 ? kSlotBlendWeight : kSlotNone;
        case D3DDECLUSAGE_NORMAL:
            return index == 0 ? kSlotNormal : kSlotNone;
        case D3DDECLUSAGE_PSIZE:
            return index == 0 ? kSlotPointSize : kSlotNone;
        case D3DDECLUSAGE_COLOR:
            return index == 0 ? kSlotDiffuse : index == 1 ? kSlotSpecular : kSlotNone;
        case D3DDECLUSAGE_TEXCOORD:
            return index < 8 ? kSlotTexCoord0 + index : kSlotNone;
        case D3DDECLUSAGE_TANGENT:
            return index == 0 ? kSlotTangent : kSlotNone;
        case D3DDECLUSAGE_BINORMAL:
            return index == 0 ? kSlotBinormal : kSlotNone;
        default:
            return kSlotNone;
    }
}

}  // namespace

// Any type at or beyond D3DDECLTYPE_UNUSED, the table's length, yields null.
const DeclTypeInfo* FindDeclType(BYTE type)
{
    return type < std::size(kDeclTypes) ? &kDeclTypes[type] : nullptr;
}

bool LayoutFromFvf(DWORD fvf, VertexLayout& layout)
{
    // On a false return the layout may still hold the elements added before the invalid part was
    // reached.
    layout = VertexLayout{};
    WORD offset = 0;
    auto add = [&](BYTE type, GLuint slot)
    {
        layout.elements.push_back({0, offset, type, slot});
        offset = static_cast<WORD>(offset + kDeclTypeBytes[type]);
    };
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    switch (position)
    {
        case 0:
            break;
        case D3DFVF_XYZ:
            add(D3DDECLTYPE_FLOAT3, kSlotPosition);
            break;
        case D3DFVF_XYZW:
            add(D3DDECLTYPE_FLOAT4, kSlotPosition);
            break;
        case D3DFVF_XYZRHW:
            add(D3DDECLTYPE_FLOAT4, kSlotPosition);
            layout.pretransformed = true;
            break;
        default:
        {
            // Only the XYZB1 to XYZB5 codes remain valid here; any other position value rejects
            // the format.
            if (position < D3DFVF_XYZB1 || position > D3DFVF_XYZB5)
                return false;
            add(D3DDECLTYPE_FLOAT3, kSlotPosition);
            // Blend weights are carried but not used by the fixed-function path.
            const UINT betas = (position - D3DFVF_XYZB1) / 2 + 1;
            offset = static_cast<WORD>(offset + betas * 4);
            break;
        }
    }
    if (fvf & D3DFVF_NORMAL)
    {
        add(D3DDECLTYPE_FLOAT3, kSlotNormal);
        layout.hasNormal = true;
    }
    if (fvf & D3DFVF_PSIZE)
    {
        add(D3DDECLTYPE_FLOAT1, kSlotPointSize);
        layout.hasPointSize = true;
    }
    if (fvf & D3DFVF_DIFFUSE)
    {
        add(D3DDECLTYPE_D3DCOLOR, kSlotDiffuse);
        layout.hasDiffuse = true;
    }
    if (fvf & D3DFVF_SPECULAR)
    {
        add(D3DDECLTYPE_D3DCOLOR, kSlotSpecular);
        layout.hasSpecular = true;
    }
    // The four-bit field can hold up to 15, but only 8 texture sets have slots and texCoordSize
    // entries.
    const UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (sets > 8)
        return false;
    for (UINT set = 0; set < sets; ++set)
    {
        // Each set's two format bits sit at bit 16 + 2 * set; set 1 with three components becomes
        // FLOAT3 in slot 7 and adds 12 bytes.
        const UINT components = TexCoordComponents(fvf, set);
        add(FloatDeclType(components), kSlotTexCoord0 + set);
        layout.texCoordSize[set] = static_cast<std::uint8_t>(components);
    }
    // XYZ | NORMAL | DIFFUSE | TEX1 with two components gives 12 + 12 + 4 + 8 = 36 bytes.
    layout.fvfStride = offset;
    return true;
}

bool LayoutFromDeclaration(const D3DVERTEXELEMENT9* elements, VertexLayout& layout)
{
    layout = VertexLayout{};
    for (UINT i = 0; i < MAXD3DDECLLENGTH; ++i)
    {
        const D3DVERTEXELEMENT9& e = elements[i];
        // A Stream of 0xFF is the END element; it must appear within MAXD3DDECLLENGTH entries.
        if (e.Stream == 0xFF)
            return true;
        // The type bound keeps the later kDeclTypes lookup in range.
        if (e.Type >= D3DDECLTYPE_UNUSED || e.Stream >= 16)
            return false;
        const GLuint slot = SlotOf(e.Usage, e.UsageIndex);
        // Usages with no slot, such as a third colour, are dropped without failing the
        // declaration.
        if (slot == kSlotNone)
            continue;
        layout.elements.push_back({e.Stream, e.Offset, e.Type, slot});
        // Only position index 0 reaches this slot, so the last such element decides whether
        // positions are pretransformed.
        if (slot == kSlotPosition)
            layout.pretransformed = e.Usage == D3DDECLUSAGE_POSITIONT;
        if (slot == kSlotNormal)
            layout.hasNormal = true;
        if (slot == kSlotPointSize)
            layout.hasPointSize = true;
        if (slot == kSlotDiffuse)
            layout.hasDiffuse = true;
        if (slot == kSlotSpecular)
            layout.hasSpecular = true;
        if (slot >= kSlotTexCoord0 && slot < kSlotTexCoord0 + 8)
        {
            const DeclTypeInfo& info = kDeclTypes[e.Type];
            // D3DCOLOR texture coordinates count as 4 components; a SHORT2 set counts as 2.
            layout.texCoordSize[slot - kSlotTexCoord0] =
                static_cast<std::uint8_t>(info.size == GL_BGRA ? 4 : info.size);
        }
    }
    return false;  // no END element within the longest declaration
}

}  // namespace varnholm::d3d9
