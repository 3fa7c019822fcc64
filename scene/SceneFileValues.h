#pragma once
// Typed values of a scene file, each the raw bytes of a named child of a
// definition node. A reader copies at most the value's size; a missing child,
// or one without data, leaves the caller's default in place and answers false.
//
//   colour  16 bytes: four floats a, r, g, b
//   box     24 bytes: centre x, y, z, then size x, y, z
//   int     4 bytes, signed;  real  4 bytes, float
//   matrix  sixteen floats row by row (translation in the fourth row), then a
//           kind word that is not trusted: the matrix is taken as a general one

#include <cstdint>

#include "data/DataNode.h"
#include "foundation/AxisBox.h"
#include "foundation/Color.h"
#include "foundation/Matrix.h"
#include "foundation/String.h"

// Calls visit on each child of node in file order.
template <typename Visit>
void ForEachChildOf(const DataNode& node, Visit visit)
{
    const DataNode::ChildMap& children = node.GetChildren();
    auto* entry = children.first;
    for (int i = 0; i < children.count; ++i, entry = entry->next)
        visit(*entry->value);
}

// The node's data size in bytes; 0 for a null node or one without data.
std::int64_t DataSize(const DataNode* node);
// The named child when it has data of at least minimum bytes, else null.
DataNode* ChildWithData(const DataNode& definition, const char* name, std::int64_t minimum);

bool ReadChildColor(const DataNode& definition, const char* name, Color& out);
bool ReadChildBox(const DataNode& definition, const char* name, AxisBox& out);
bool ReadChildInt(const DataNode& definition, const char* name, std::int32_t& out);
bool ReadChildFloat(const DataNode& definition, const char* name, float& out);
// Sixteen floats, kind general, valid. A value shorter than sixteen floats
// counts as absent: half a matrix would place a node nowhere in particular.
bool ReadChildMatrix(const DataNode& definition, const char* name, Matrix& out);
// The child's data as text (empty when it has none); false when there is no such child.
bool ReadChildText(const DataNode& definition, const char* name, String& out);
