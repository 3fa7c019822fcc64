/*
 * Reads a mesh definition's keys from a scene data node and checks them before use. It reads the
 * counts and index size first, then the vertex declaration, then checks that the vertex and index
 * data are long enough and that every index names a vertex. Skin keys are read for a mesh whose
 * geometry passed. They are checked for complete bone names, per-vertex weight ranges inside the
 * weight data and bone numbers below the bone count.
 */
#include "scene/MeshKeys.h"

#include <cstring>

#include "scene/SceneFileValues.h"

namespace
{

constexpr std::int32_t kDeclarationSlots = VertexFormat::kSlots;
constexpr D3DVERTEXELEMENT9 kEnd = D3DDECL_END();
// Each weight pair is a 4-byte bone number followed by a 4-byte weight.
constexpr std::int64_t kWeightPairSize = 8;

bool IsEnd(const D3DVERTEXELEMENT9& element)
{
    return std::memcmp(&element, &kEnd, sizeof(kEnd)) == 0;
}

std::int32_t IntAt(const DataNode& node, std::int64_t index)
{
    std::int32_t value = 0;
    // Copies the index-th 4-byte int out, so the data need not be aligned; callers must know those
    // bytes exist.
    std::memcpy(&value, node.GetData() + index * 4, sizeof(value));
    return value;
}

// The declaration's elements up to END, which must come within the value's
// bytes; every element on stream 0 with a known type, and a FLOAT3 position 0.
bool ReadDeclaration(const DataNode& definition, VertexFormat& format)
{
    const DataNode* declaration = definition.FindChild(String("DECL"));
    if (declaration == nullptr || declaration->GetData() == nullptr)
        return false;
    D3DVERTEXELEMENT9 elements[kDeclarationSlots]{};
    // Copies whole 8-byte elements only, no more than the slots or the data hold. For example, 20
    // bytes give 2 elements, and with no END among them the loop ends in failure.
    const std::int64_t slots = std::min<std::int64_t>(DataSize(declaration) / sizeof(D3DVERTEXELEMENT9),
                                                      kDeclarationSlots);
    std::memcpy(elements, declaration->GetData(), static_cast<std::size_t>(slots) * sizeof(D3DVERTEXELEMENT9));
    bool hasPosition = false;
    for (std::int64_t i = 0; i < slots; ++i)
    {
        const D3DVERTEXELEMENT9& element = elements[i];
        if (IsEnd(element))
        {
            if (!hasPosition)
                return false;
            format.SetElements(elements);
            return true;
        }
        // Only stream 0 is allowed because the vertex bytes are measured by stream 0's stride
        // alone; a type of size 0 is unknown.
        if (element.Stream != 0 || GetDeclTypeSize(element.Type) == 0)
            return false;
        if (element.Usage == D3DDECLUSAGE_POSITION && element.UsageIndex == 0)
        {
            if (element.Type != D3DDECLTYPE_FLOAT3)
                return false;
            hasPosition = true;
        }
    }
    return false;
}

bool IndicesBelow(const DataNode& indices, std::int32_t count, std::int32_t size, std::int32_t limit)
{
    const std::uint8_t* bytes = indices.GetData();
    // limit is a vertex count above 0, so its unsigned form bounds every 16- or 32-bit index.
    const auto bound = static_cast<std::uint32_t>(limit);
    for (std::int32_t i = 0; i < count; ++i)
    {
        std::uint32_t index = 0;
        if (size == 2)
        {
            std::uint16_t shortIndex = 0;
            std::memcpy(&shortIndex, bytes + static_cast<std::int64_t>(i) * 2, sizeof(shortIndex));
            index = shortIndex;
        }
        else
        {
            std::memcpy(&index, bytes + static_cast<std::int64_t>(i) * 4, sizeof(index));
        }
        if (index >= bound)
            return false;
    }
    return true;
}

bool BoneNamesComplete(const DataNode& boneNames, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
    {
        // The count is the number of children, so a missing number means some child carries
        // another name.
        if (boneNames.FindChild(String::FromInt(i)) == nullptr)
            return false;
    }
    return true;
}

bool WeightRangesInside(const SkinKeys& skin, std::int32_t vertexCount)
{
    for (std::int32_t v = 0; v < vertexCount; ++v)
    {
        // 64 bits keep first + count from overflowing. For example, first 5 and count 3 need
        // weightCount of at least 8.
        const std::int64_t first = IntAt(*skin.offsets, v);
        const std::int64_t count = IntAt(*skin.counts, v);
        if (first < 0 || count < 0 || first + count > skin.weightCount)
            return false;
    }
    return true;
}

bool BonesKnown(const SkinKeys& skin)
{
    for (std::int32_t pair = 0; pair < skin.weightCount; ++pair)
    {
        const std::int32_t bone = IntAt(*skin.weights, static_cast<std::int64_t>(pair) * 2);
        if (bone < 0 || bone >= skin.boneCount)
            return false;
    }
    return true;
}

}  // namespace

bool ReadMeshKeys(const DataNode& definition, MeshKeys& out)
{
    if (!ReadChildInt(definition, "IndexSize", out.indexSize) ||
        !ReadChildInt(definition, "NumVerts", out.vertexCount) ||
        !ReadChildInt(definition, "NumIndexes", out.indexCount))
        return false;
    // Counts above 0 keep the byte sizes below positive and give the index check a real bound.
    if ((out.indexSize != 2 && out.indexSize != 4) || out.vertexCount <= 0 || out.indexCount <= 0)
        return false;
    if (!ReadDeclaration(definition, out.format))
        return false;
    // The product is taken in 64 bits so large counts cannot wrap. For example, 100000 vertices of
    // stride 40 need 4000000 bytes.
    const std::int64_t vertexBytes = static_cast<std::int64_t>(out.vertexCount) * out.format.GetStride(0);
    const std::int64_t indexBytes = static_cast<std::int64_t>(out.indexCount) * out.indexSize;
    out.vertices = ChildWithData(definition, "Verts", vertexBytes);
    out.indices = ChildWithData(definition, "Indexes", indexBytes);
    if (out.vertices == nullptr || out.indices == nullptr)
        return false;
    // This runs only once the index data is known to be long enough, because every index is read.
    if (!IndicesBelow(*out.indices, out.indexCount, out.indexSize, out.vertexCount))
        return false;
    // Adjacency is optional; a null result still leaves the mesh readable.
    out.adjacency = ChildWithData(definition, "Adjacency", 1);
    return true;
}

SkinKeysResult ReadSkinKeys(const DataNode& definition, const MeshKeys& mesh, SkinKeys& out)
{
    out.boneNames = definition.FindChild(String("BoneNames"));
    if (out.boneNames == nullptr)
        return SkinKeysResult::None;
    // The bone count is the number of children, which BoneNamesComplete then requires to be
    // numbered 0 to n-1.
    out.boneCount = out.boneNames->GetChildren().count;
    const std::int64_t perVertexBytes = static_cast<std::int64_t>(mesh.vertexCount) * 4;
    out.offsets = ChildWithData(definition, "VertBoneOffs", perVertexBytes);
    out.counts = ChildWithData(definition, "VertBoneNums", perVertexBytes);
    out.weights = ChildWithData(definition, "BoneWeights", 0);
    if (out.offsets == nullptr || out.counts == nullptr || out.weights == nullptr ||
        !BoneNamesComplete(*out.boneNames, out.boneCount))
        return SkinKeysResult::Damaged;
    // Only whole pairs count: 20 bytes give 2 pairs. Both checks below read only these pairs, so
    // their reads stay inside the data.
    out.weightCount = static_cast<std::int32_t>(DataSize(out.weights) / kWeightPairSize);
    if (!WeightRangesInside(out, mesh.vertexCount) || !BonesKnown(out))
        return SkinKeysResult::Damaged;
    return SkinKeysResult::Sound;
}
