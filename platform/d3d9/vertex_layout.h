#pragma once
// Vertex layouts: what a flexible vertex format or a declaration puts where,
// and how each element reaches the fixed attribute slots of the programs.

#include "d3d9types.h"
#include "platform/d3d9/vertex_format.h"

#include <GL/glcorearb.h>

#include <array>
#include <cstdint>
#include <vector>

namespace varnholm::d3d9
{

// Attribute slots shared by the generated programs and the effect programs.
enum AttributeSlot : GLuint
{
    kSlotPosition = 0,
    kSlotBlendWeight = 1,
    kSlotNormal = 2,
    kSlotPointSize = 3,
    kSlotDiffuse = 4,
    kSlotSpecular = 5,
    kSlotTexCoord0 = 6,  // texture coordinates 0 to 7 use slots 6 to 13
    kSlotTangent = 14,
    kSlotBinormal = 15,
    kSlotCount = 16,
    kSlotNone = 0xFF
};

struct VertexElement
{
    WORD stream;
    WORD offset;
    BYTE type;  // D3DDECLTYPE
    GLuint slot;
};

struct VertexLayout
{
    std::vector<VertexElement> elements;
    bool pretransformed = false;  // positions are XYZRHW / POSITIONT
    bool hasNormal = false;
    bool hasDiffuse = false;
    bool hasSpecular = false;
    bool hasPointSize = false;
    std::array<std::uint8_t, 8> texCoordSize{};  // components per set, 0 when absent
    UINT fvfStride = 0;                          // stride implied by an FVF (0 for declarations)
};

// How OpenGL reads one declaration type (its size is in kDeclTypeBytes).
struct DeclTypeInfo
{
    GLint size;  // components, or GL_BGRA for D3DCOLOR
    GLenum type;
    GLboolean normalized;
};
const DeclTypeInfo* FindDeclType(BYTE type);

// The layout of a flexible vertex format; false when the code is not valid.
bool LayoutFromFvf(DWORD fvf, VertexLayout& layout);
// The layout of an END-terminated declaration; false when it is not valid.
bool LayoutFromDeclaration(const D3DVERTEXELEMENT9* elements, VertexLayout& layout);

}  // namespace varnholm::d3d9
