#pragma once
// Scene files for tests, written with the media tools' UDF writer: node,
// light and material definitions, small meshes, and reading a written file
// back into a data tree.

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SceneWriter.h"
#include "UdfWriter.h"
#include "data/DataNode.h"
#include "data/FileRef.h"
#include "data/MemoryStream.h"
#include "data/UdfReader.h"

namespace scene_test
{

using varnholm::media::AddProps;
using varnholm::media::PropList;
using varnholm::media::PropValue;
using varnholm::media::SceneMesh;
using varnholm::media::SceneVertex;
using varnholm::media::UdfNode;

using Rows = std::array<float, 16>;

inline Rows Identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

inline Rows Translation(float x, float y, float z)
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

inline void AddMatrix(UdfNode& node, const std::string& name, const Rows& rows)
{
    float values[16];
    std::memcpy(values, rows.data(), sizeof(values));
    node.AddMatrix(name, values);
}

// A node definition with NodeTM (and an identity ObjectTM) and, when given, "Props".
inline UdfNode NodeDefinition(const std::string& name, const std::string& type, const PropList& props = {},
                              const Rows& nodeTM = Identity())
{
    UdfNode node = UdfNode::Directory(name, type);
    AddMatrix(node, "NodeTM", nodeTM);
    AddMatrix(node, "ObjectTM", Identity());
    if (!props.empty())
        AddProps(node, props);
    return node;
}

// An axis-aligned box as a closed triangle mesh (24 vertices, normals outward, front faces
// clockwise seen from outside).
inline SceneMesh BoxMesh(float cx, float cy, float cz, float sx, float sy, float sz)
{
    SceneMesh mesh;
    const float h[3] = {sx / 2, sy / 2, sz / 2};
    const float c[3] = {cx, cy, cz};
    for (int axis = 0; axis < 3; ++axis)
    {
        for (int sign = -1; sign <= 1; sign += 2)
        {
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            const auto base = static_cast<uint32_t>(mesh.vertices.size());
            for (int corner = 0; corner < 4; ++corner)
            {
                SceneVertex vertex;
                const float du = (corner == 1 || corner == 2) ? 1.0f : -1.0f;
                const float dv = (corner >= 2) ? 1.0f : -1.0f;
                vertex.position[axis] = c[axis] + sign * h[axis];
                vertex.position[u] = c[u] + du * h[u];
                vertex.position[v] = c[v] + dv * h[v];
                vertex.normal[axis] = static_cast<float>(sign);
                vertex.uv = {du > 0 ? 1.0f : 0.0f, dv > 0 ? 1.0f : 0.0f};
                mesh.vertices.push_back(vertex);
            }
            // cross(u, v) = +axis: the corner order runs counter-clockwise seen
            // from the + side, so the + face takes the reverse order.
            if (sign > 0)
                mesh.indices.insert(mesh.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
            else
                mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    }
    return mesh;
}

// The skin keys of a mesh whose every vertex hangs wholly on one bone,
// boneOf(vertex), by the weight pair at the vertex's own index.
template <typename BoneOf>
void AddSkin(UdfNode& definition, const SceneMesh& mesh, const std::vector<std::string>& boneNames, BoneOf boneOf)
{
    UdfNode& names = definition.AddDirectory("BoneNames", "");
    for (std::size_t i = 0; i < boneNames.size(); ++i)
        names.AddString(std::to_string(i), boneNames[i]);
    std::vector<uint8_t> offsets, counts, weights;
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v)
    {
        varnholm::media::AppendUint32(offsets, static_cast<uint32_t>(v));
        varnholm::media::AppendUint32(counts, 1);
        varnholm::media::AppendUint32(weights, boneOf(mesh.vertices[v]));
        varnholm::media::AppendFloat(weights, 1.0f);
    }
    definition.AddLeaf("VertBoneOffs", "", offsets);
    definition.AddLeaf("VertBoneNums", "", counts);
    definition.AddLeaf("BoneWeights", "", weights);
}

// A reference to a file image in memory (which must outlive it).
inline FileRef InMemory(const std::vector<uint8_t>& bytes)
{
    FileRef file;
    file.kinds = FileRef::KindMemory;
    file.block = {bytes.data(), static_cast<int32_t>(bytes.size())};
    return file;
}

// The file image of a scene root.
inline std::vector<uint8_t> Encode(const UdfNode& root)
{
    return varnholm::media::EncodeUdf(root);
}

// A written scene file read back into a data tree, as the loader sees it.
struct ReadTree
{
    explicit ReadTree(const UdfNode& root) : bytes(Encode(root))
    {
        stream.Buffer().Lend(reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(bytes.size()));
        stream.Open(String(), 1);
        tree.reset(reader.Load(&stream));
    }
    // The definition reached by the path of names from the root.
    DataNode* Find(std::initializer_list<const char*> path) const
    {
        DataNode* node = tree.get();
        for (const char* name : path)
            node = node != nullptr ? node->FindChild(String(name)) : nullptr;
        return node;
    }

    std::vector<uint8_t> bytes;
    MemoryStream stream;
    UdfReader reader;
    std::unique_ptr<DataNode> tree;
};

}  // namespace scene_test
