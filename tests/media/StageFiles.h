/*
 * Test helpers that load the staged build output back through the engine's own UDF reader and
 * image decoder, so tests can inspect it. File bytes flow from ReadFile into ParseUdf or Decode.
 * The small accessors then read names, types, integers and matrices from the resulting DataNode
 * tree. Meshes walks that tree depth first and copies each Mesh node's vertex, index and adjacency
 * blobs into a Mesh value. The Mesh keeps a raw pointer to its node, so the tree returned by
 * LoadUdf must outlive it.
 */
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/DataNode.h"
#include "data/MemoryStream.h"
#include "data/UdfReader.h"
#include "platform/d3dx9/image.h"

// The media the build generated, read back with the engine's readers.
namespace stage
{

#ifdef MEDIA_STAGE
// Only exists when the build defines MEDIA_STAGE as the stage root.
inline std::filesystem::path Media()
{
    return std::filesystem::path(MEDIA_STAGE) / "Media";
}
#endif

inline std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::vector<uint8_t> bytes;
    // A file that cannot be opened, or a short read, yields an empty vector, which callers treat
    // as failure.
    if (std::FILE* file = std::fopen(path.string().c_str(), "rb"))
    {
        std::fseek(file, 0, SEEK_END);
        bytes.resize(size_t(std::ftell(file)));
        std::fseek(file, 0, SEEK_SET);
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
            bytes.clear();
        std::fclose(file);
    }
    return bytes;
}

// The whole tree of a UDF file image through the engine's reader, or null.
inline std::unique_ptr<DataNode> ParseUdf(const std::vector<uint8_t>& bytes)
{
    MemoryStream stream;
    stream.Buffer() =
        String::FromBytes(reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    stream.Open("", Stream::ModeRead);
    UdfReader reader;
    std::unique_ptr<DataNode> root(reader.Load(&stream));
    // A root that comes back but fails Load is dropped, so callers see only null or a fully loaded
    // tree.
    if (root && !root->Load(0, 0))
        root.reset();
    reader.Close();
    return root;
}

inline std::unique_ptr<DataNode> LoadUdf(const std::filesystem::path& path)
{
    return ParseUdf(ReadFile(path));
}

inline std::optional<varnholm::d3dx9::DecodedImage> Decode(const std::filesystem::path& path)
{
    const std::vector<uint8_t> bytes = ReadFile(path);
    // A missing or empty file gives nullopt without calling the decoder.
    if (bytes.empty())
        return std::nullopt;
    return varnholm::d3dx9::DecodeImage(bytes.data(), bytes.size());
}

inline std::string Text(const DataNode* node)
{
    // A null node gives an empty string.
    return node ? std::string(node->GetDataAsString().Text()) : std::string();
}

inline std::string Name(const DataNode& node)
{
    return node.GetName().Text();
}

inline std::string Type(const DataNode& node)
{
    return node.GetTypeName().Text();
}

// A node's children in file order.
inline std::vector<DataNode*> Children(const DataNode* node)
{
    std::vector<DataNode*> children;
    if (!node)
        return children;
    // Walks the linked entry list for exactly count steps, starting at first.
    auto* entry = node->GetChildren().first;
    for (int i = 0; i < node->GetChildren().count; ++i, entry = entry->next)
        children.push_back(entry->value);
    return children;
}

inline int32_t Int(const DataNode& node, const char* key)
{
    // Returns -1 unless GetChildData writes the four bytes, which is how a missing key shows up.
    int32_t value = -1;
    node.GetChildData(key, &value, 4);
    return value;
}

inline std::array<float, 16> Matrix(const DataNode& node, const char* key)
{
    std::array<float, 16> m{};
    // Copies only the first 64 bytes (16 floats) and leaves the array zeroed if nothing is
    // written.
    node.GetChildData(key, m.data(), 64);
    return m;
}

// One mesh node of a scene, with its geometry decoded.
struct Mesh
{
    const DataNode* node = nullptr;
    std::string name;
    bool rootChild = false;
    int stride = 0;
    uint32_t vertices = 0;
    std::vector<float> verts;
    std::vector<uint16_t> indices;
    std::vector<uint32_t> adjacency;
    std::array<float, 16> nodeTM{};

    // Vertex v's float at offset (in floats) within the vertex.
    float At(uint32_t v, int offset) const { return verts[size_t(v) * size_t(stride / 4) + size_t(offset)]; }
    std::array<float, 3> Position(uint32_t v) const
    {
        // World position: the vertex through the node's translation (the only transform used).
        return {At(v, 0) + nodeTM[12], At(v, 1) + nodeTM[13], At(v, 2) + nodeTM[14]};
    }
};

inline void CollectMeshes(const DataNode* children, bool root, std::vector<Mesh>& out)
{
    for (DataNode* node : Children(children))
    {
        // Non-mesh nodes are not collected, but their children are still searched below.
        if (Type(*node) == "Mesh")
        {
            Mesh mesh;
            mesh.node = node;
            mesh.name = Name(*node);
            mesh.rootChild = root;
            const int32_t count = Int(*node, "NumVerts");
            const int32_t indexCount = Int(*node, "NumIndexes");
            // A missing NumVerts reads as -1 and is clamped to 0.
            mesh.vertices = uint32_t(std::max(0, count));
            const DataNode* verts = node->FindChild("Verts");
            const DataNode* indexes = node->FindChild("Indexes");
            const DataNode* adjacency = node->FindChild("Adjacency");
            if (count > 0 && verts)
            {
                // Stride is derived rather than stored, for example 4000 bytes over 100 vertices
                // gives 40.
                mesh.stride = verts->GetDataSize() / count;
                mesh.verts.resize(size_t(verts->GetDataSize()) / 4);
                std::memcpy(mesh.verts.data(), verts->GetData(), mesh.verts.size() * 4);
            }
            if (indexes && indexCount > 0)
            {
                // The index count comes from the blob size, not from NumIndexes, which only gates
                // whether the blob is read.
                mesh.indices.resize(size_t(indexes->GetDataSize()) / 2);
                std::memcpy(mesh.indices.data(), indexes->GetData(), mesh.indices.size() * 2);
            }
            if (adjacency)
            {
                mesh.adjacency.resize(size_t(adjacency->GetDataSize()) / 4);
                std::memcpy(mesh.adjacency.data(), adjacency->GetData(), mesh.adjacency.size() * 4);
            }
            mesh.nodeTM = Matrix(*node, "NodeTM");
            out.push_back(std::move(mesh));
        }
        // Recurses after adding the node, so meshes come out parents first, in file order.
        CollectMeshes(node->FindChild("Children"), false, out);
    }
}

inline std::vector<Mesh> Meshes(const DataNode& root)
{
    std::vector<Mesh> meshes;
    CollectMeshes(root.FindChild("Children"), true, meshes);
    return meshes;
}

}  // namespace stage
