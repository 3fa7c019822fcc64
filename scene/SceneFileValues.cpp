/*
 * Reads typed scene-file values out of named children of a definition node. The colour and box
 * readers seed a float buffer with the caller's current value, let GetChildData fill it, and
 * rebuild the value only on success. The int and float readers hand the caller's value straight to
 * GetChildData. The matrix reader first asks ChildWithData for a full sixteen floats, so a short
 * matrix is ignored rather than half-copied.
 */
#include "scene/SceneFileValues.h"

#include <cstring>

namespace
{

constexpr std::int32_t kMatrixFloats = 16;

}  // namespace

bool ReadChildColor(const DataNode& definition, const char* name, Color& out)
{
    // The buffer order a, r, g, b is the file's layout, not the Color constructor's field order.
    float values[4] = {out.a, out.r, out.g, out.b};
    if (!definition.GetChildData(String(name), values, sizeof(values)))
        return false;
    out = Color(values[0], values[1], values[2], values[3]);
    return true;
}

bool ReadChildBox(const DataNode& definition, const char* name, AxisBox& out)
{
    float values[6] = {out.centre.x, out.centre.y, out.centre.z, out.size.x, out.size.y, out.size.z};
    if (!definition.GetChildData(String(name), values, sizeof(values)))
        return false;
    out.centre = Vector3(values[0], values[1], values[2]);
    out.size = Vector3(values[3], values[4], values[5]);
    return true;
}

bool ReadChildInt(const DataNode& definition, const char* name, std::int32_t& out)
{
    return definition.GetChildData(String(name), &out, sizeof(out));
}

bool ReadChildFloat(const DataNode& definition, const char* name, float& out)
{
    return definition.GetChildData(String(name), &out, sizeof(out));
}

std::int64_t DataSize(const DataNode* node)
{
    // A node whose data pointer is null counts as 0 bytes, whatever size it reports.
    return node != nullptr && node->GetData() != nullptr ? node->GetDataSize() : 0;
}

DataNode* ChildWithData(const DataNode& definition, const char* name, std::int64_t minimum)
{
    DataNode* child = definition.FindChild(String(name));
    // For example, a matrix child holding 40 bytes is below the 64 asked for, so the caller gets
    // null.
    return child != nullptr && child->GetData() != nullptr && DataSize(child) >= minimum ? child : nullptr;
}

bool ReadChildMatrix(const DataNode& definition, const char* name, Matrix& out)
{
    // 16 floats x 4 bytes = 64 bytes; the kind word that follows in the file is never read.
    constexpr auto kMatrixBytes = static_cast<std::int64_t>(kMatrixFloats * sizeof(float));
    const DataNode* child = ChildWithData(definition, name, kMatrixBytes);
    if (child == nullptr)
        return false;
    std::memcpy(&out.m[0][0], child->GetData(), kMatrixFloats * sizeof(float));
    // The stored kind word is 0 in every file we make, but a file could claim
    // "identity" for any matrix, and products would then skip it.
    out.kind = Matrix::KindGeneral;
    // Marked valid only after all 64 bytes are in place; on failure out is left untouched.
    out.valid = 1;
    return true;
}

bool ReadChildText(const DataNode& definition, const char* name, String& out)
{
    const DataNode* child = definition.FindChild(String(name));
    if (child == nullptr)
        return false;
    // A child with no data still answers true, with out set to empty text.
    out = child->GetDataAsString();
    return true;
}
