/*
 * Builds UDF scene nodes for meshes, groups and materials. For a mesh, the vertex bytes, the
 * 256-byte vertex declaration describing them, the 16-bit indices and the per-triangle adjacency
 * are each stored as a leaf. VertexBytes, VertexDeclaration and SceneVertexSize describe one
 * vertex layout and must change together. SceneMeshNode checks the vertex count, the index count
 * and every index before it computes adjacency, which reads vertices through the indices without
 * checking them. Materials are directory trees of named texture maps.
 */
#include "SceneWriter.h"

#include <cstring>
#include <map>
#include <stdexcept>
#include <tuple>

namespace varnholm::media
{
namespace
{

// The value every adjacency slot starts with; it stays there for an edge that no other triangle
// shares.
constexpr uint32_t kNoNeighbour = 0xFFFFFFFFu;

// D3DDECLTYPE, D3DDECLUSAGE and the end marker's type.
constexpr uint8_t kFloat2 = 1;
constexpr uint8_t kFloat3 = 2;
constexpr uint8_t kUnused = 17;
constexpr uint8_t kUsagePosition = 0;
constexpr uint8_t kUsageNormal = 3;
constexpr uint8_t kUsageTexcoord = 5;
constexpr uint8_t kUsageTangent = 6;
constexpr uint8_t kUsageBinormal = 7;

void AppendElement(std::vector<uint8_t>& out, uint16_t stream, uint16_t offset, uint8_t type, uint8_t usage,
                   uint8_t usageIndex)
{
    // One 8-byte element in the order stream, offset, type, method, usage, usage index; the 16-bit
    // fields are written low byte first.
    out.insert(out.end(), {uint8_t(stream), uint8_t(stream >> 8), uint8_t(offset), uint8_t(offset >> 8), type,
                           0 /* method */, usage, usageIndex});
}

void AppendFloats(std::vector<uint8_t>& out, const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        AppendFloat(out, values[i]);
}

std::vector<uint8_t> VertexBytes(const SceneMesh& mesh)
{
    std::vector<uint8_t> out;
    // The floats go in declaration order: position at byte 0, normal at 12, uv at 24, lightUv at
    // 32, and for bump meshes tangent at 40 and binormal at 52.
    out.reserve(mesh.vertices.size() * size_t(SceneVertexSize(mesh.bump)));
    for (const SceneVertex& v : mesh.vertices)
    {
        AppendFloats(out, v.position.data(), 3);
        AppendFloats(out, v.normal.data(), 3);
        AppendFloats(out, v.uv.data(), 2);
        AppendFloats(out, v.lightUv.data(), 2);
        if (mesh.bump)
        {
            AppendFloats(out, v.tangent.data(), 3);
            AppendFloats(out, v.binormal.data(), 3);
        }
    }
    return out;
}

void AddTransforms(UdfNode& node, const float* nodeTM)
{
    if (nodeTM)
    {
        float rows[16];
        // The 16 floats are copied into a local array before being handed to AddMatrix.
        std::memcpy(rows, nodeTM, sizeof rows);
        node.AddMatrix("NodeTM", rows);
    }
    else
    {
        node.AddIdentityMatrix("NodeTM");
    }
    // ObjectTM is identity for every node; only NodeTM carries placement.
    node.AddIdentityMatrix("ObjectTM");
}

void AddTextureMap(UdfNode& textures, const std::string& type, const std::string& file, bool mirror)
{
    // The directory is named and typed after the map, for example "Diffuse". Mirror addressing is
    // set on both U and V together.
    UdfNode& map = textures.AddDirectory(type, type);
    map.AddString("FileName", file);
    if (mirror)
    {
        map.AddString("TexAddrU", "Mirror");
        map.AddString("TexAddrV", "Mirror");
    }
}

}  // namespace

void AddProps(UdfNode& node, const PropList& props)
{
    // The Props directory is added even when the list is empty.
    UdfNode& list = node.AddDirectory("Props", "");
    for (const auto& [name, value] : props)
    {
        if (!value.isArray)
        {
            list.AddString(name, value.text);
            continue;
        }
        // An array becomes a directory of type "array" whose children are named by index: tags =
        // {"a", "b"} gives tags/0 = a and tags/1 = b.
        UdfNode& array = list.AddDirectory(name, "array");
        for (size_t i = 0; i < value.items.size(); ++i)
            array.AddString(std::to_string(i), value.items[i]);
    }
}

int SceneVertexSize(bool bump)
{
    // 10 floats of 4 bytes make 40; the tangent and binormal add 6 more, making 64.
    return bump ? 64 : 40;
}

std::vector<uint8_t> VertexDeclaration(bool bump)
{
    std::vector<uint8_t> out;
    AppendElement(out, 0, 0, kFloat3, kUsagePosition, 0);
    AppendElement(out, 0, 12, kFloat3, kUsageNormal, 0);
    AppendElement(out, 0, 24, kFloat2, kUsageTexcoord, 0);
    AppendElement(out, 0, 32, kFloat2, kUsageTexcoord, 1);
    if (bump)
    {
        AppendElement(out, 0, 40, kFloat3, kUsageTangent, 0);
        AppendElement(out, 0, 52, kFloat3, kUsageBinormal, 0);
    }
    // Stream 0xFF with type kUnused ends the element list.
    AppendElement(out, 0xFF, 0, kUnused, 0, 0);
    // The declaration is padded to 256 bytes with zeros: 5 elements take 40 bytes, or 7 take 56
    // for bump meshes.
    out.resize(256, 0);
    return out;
}

std::vector<uint32_t> ComputeAdjacency(const SceneMesh& mesh)
{
    using Position = std::array<float, 3>;
    using Edge = std::pair<Position, Position>;
    // Slot t * 3 + e holds the neighbour across edge e of triangle t, where edge e runs from
    // corner e to corner (e + 1) % 3.
    const size_t triangles = mesh.indices.size() / 3;
    std::vector<uint32_t> adjacency(triangles * 3, kNoNeighbour);
    // Open edges by their directed end points; a later triangle running the edge the other way
    // takes the first open one, and both record each other.
    std::map<Edge, std::vector<uint32_t>> open;  // edge -> slots (triangle * 3 + edge)
    for (size_t t = 0; t < triangles; ++t)
    {
        for (int e = 0; e < 3; ++e)
        {
            // Edges are keyed by exact float positions rather than indices, so triangles on either
            // side of a seam, whose vertices are split but have the same positions, still join.
            const Position& a = mesh.vertices[mesh.indices[t * 3 + size_t(e)]].position;
            const Position& b = mesh.vertices[mesh.indices[t * 3 + size_t((e + 1) % 3)]].position;
            const uint32_t slot = uint32_t(t * 3 + size_t(e));
            auto reverse = open.find(Edge(b, a));
            // If triangle 0 left edge A to B open and triangle 1 runs B to A, triangle 1's slot
            // gets 0 and triangle 0's slot gets 1. The oldest open slot is paired first. Two edges
            // running the same direction are never paired with each other.
            if (reverse != open.end() && !reverse->second.empty())
            {
                const uint32_t other = reverse->second.front();
                reverse->second.erase(reverse->second.begin());
                // Dividing the stored slot by 3 gives its triangle.
                adjacency[slot] = other / 3;
                adjacency[other] = uint32_t(t);
                continue;
            }
            open[Edge(a, b)].push_back(slot);
        }
    }
    return adjacency;
}

UdfNode SceneGroupNode(const std::string& name, const PropList& props)
{
    UdfNode node = UdfNode::Directory(name, "Node");
    AddTransforms(node, nullptr);
    AddProps(node, props);
    return node;
}

UdfNode SceneMeshNode(const std::string& name, const std::string& materialName, const SceneMesh& mesh,
                      const PropList& props, const float* nodeTM)
{
    // At most 65,535 vertices, because indices are stored as 16 bits (IndexSize 2).
    if (mesh.vertices.empty() || mesh.vertices.size() > 65535)
        throw std::invalid_argument(name + ": a mesh holds 1 to 65,535 vertices");
    if (mesh.indices.empty() || mesh.indices.size() % 3 != 0)
        throw std::invalid_argument(name + ": not a triangle list");
    UdfNode node = UdfNode::Directory(name, "Mesh");
    AddTransforms(node, nodeTM);
    AddProps(node, props);
    node.AddString("MaterialName", materialName);
    node.AddInt("IndexSize", 2);
    node.AddInt("NumVerts", int32_t(mesh.vertices.size()));
    node.AddInt("NumIndexes", int32_t(mesh.indices.size()));
    node.AddLeaf("Verts", "", VertexBytes(mesh));
    std::vector<uint8_t> indices;
    indices.reserve(mesh.indices.size() * 2);
    for (uint32_t index : mesh.indices)
    {
        // Each index is checked as it is written, low byte first, so a bad index throws before any
        // adjacency is computed.
        if (index >= mesh.vertices.size())
            throw std::invalid_argument(name + ": index out of range");
        indices.push_back(uint8_t(index));
        indices.push_back(uint8_t(index >> 8));
    }
    node.AddLeaf("Indexes", "", std::move(indices));
    node.AddLeaf("DECL", "DECL", VertexDeclaration(mesh.bump));
    std::vector<uint8_t> adjacency;
    for (uint32_t neighbour : ComputeAdjacency(mesh))
        AppendUint32(adjacency, neighbour);
    node.AddLeaf("Adjacency", "", std::move(adjacency));
    return node;
}

UdfNode LightMappedMaterial(const std::string& name, const std::string& baseFile, const std::string& pageFile,
                            const std::string& bumpFile, float bumpAmount)
{
    UdfNode material = UdfNode::Directory(name, "Material");
    UdfNode& layers = material.AddDirectory("Materials", "Material");
    // The element count matches the two layers added below, Base and LightMap, with MaterialSubId
    // 0 and 1.
    layers.SetElementCount(2);
    UdfNode& base = layers.AddDirectory("Base", "Material");
    base.AddInt("MaterialSubId", 0);
    UdfNode& baseTextures = base.AddDirectory("Textures", "");
    AddTextureMap(baseTextures, "Diffuse", baseFile, false);
    // The Bump map and its Amount are added only when a bump file is named; an empty name gives a
    // base layer with a diffuse texture only.
    if (!bumpFile.empty())
    {
        AddTextureMap(baseTextures, "Bump", bumpFile, false);
        baseTextures.Children().back().AddReal("Amount", bumpAmount);
    }
    UdfNode& lightMap = layers.AddDirectory("LightMap", "Material");
    lightMap.AddInt("MaterialSubId", 1);
    AddTextureMap(lightMap.AddDirectory("Textures", ""), "Diffuse", pageFile, false);
    return material;
}

UdfNode SingleLayerMaterial(const std::string& name, const std::string& file, bool twoSided, bool mirror)
{
    UdfNode material = UdfNode::Directory(name, "Material");
    // TwoSided is written only when set, so one-sided materials omit the key.
    if (twoSided)
        material.AddInt("TwoSided", 1);
    AddTextureMap(material.AddDirectory("Textures", ""), "Diffuse", file, mirror);
    return material;
}

std::array<float, 16> TranslationMatrix(float x, float y, float z)
{
    // Row-major with the translation in the fourth row: TranslationMatrix(2, 3, 4) ends in the row
    // 2, 3, 4, 1.
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

}  // namespace varnholm::media
