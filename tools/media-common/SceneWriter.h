#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "UdfWriter.h"

namespace varnholm::media
{

// One vertex of a scene mesh. Every mesh stores position, normal and two texture coordinate
// sets (the base texture's and the light map's); bump meshes also store the tangent (+u) and
// binormal (+v) of the base texture, which the engine never computes itself.
struct SceneVertex
{
    std::array<float, 3> position{};
    std::array<float, 3> normal{};
    std::array<float, 2> uv{};
    std::array<float, 2> lightUv{};
    std::array<float, 3> tangent{};
    std::array<float, 3> binormal{};
};

// A triangle list. Front faces are clockwise seen from the side the normals point to, that is
// cross(v1 - v0, v2 - v0) points along the normals.
struct SceneMesh
{
    std::vector<SceneVertex> vertices;
    std::vector<uint32_t> indices;
    bool bump = false;
};

// Bytes of one stored vertex: 40, or 64 with tangent and binormal.
int SceneVertexSize(bool bump);
// The 256-byte "DECL": POSITION float3 @0, NORMAL float3 @12, TEXCOORD0 float2 @24,
// TEXCOORD1 float2 @32 (and TANGENT float3 @40, BINORMAL float3 @52 for bump meshes), the end
// marker, zeros.
std::vector<uint8_t> VertexDeclaration(bool bump);
// Neighbours of each triangle across its edges v0v1, v1v2 and v2v0 (0xFFFFFFFF for none):
// triangles that share the edge's two positions in the opposite direction, paired so that the
// relation is symmetric.
std::vector<uint32_t> ComputeAdjacency(const SceneMesh& mesh);

// A "Props" entry: a text, or an array of texts (written as "0", "1", ...).
struct PropValue
{
    PropValue(const char* text) : text(text) {}
    PropValue(std::string text) : text(std::move(text)) {}
    PropValue(std::vector<std::string> items) : items(std::move(items)), isArray(true) {}
    std::string text;
    std::vector<std::string> items;
    bool isArray = false;
};
using PropList = std::vector<std::pair<std::string, PropValue>>;

// Adds `props` to a node as its "Props" directory.
void AddProps(UdfNode& node, const PropList& props);

// Scene nodes. Every node carries "NodeTM" and "ObjectTM" and its own "Props".
// A plain node of type "Node" (a group, or the snow emitter).
UdfNode SceneGroupNode(const std::string& name, const PropList& props);
// A mesh node of type "Mesh" with its geometry, adjacency and 16-bit indices; nodeTM places it
// (null: identity, vertices in world space). Throws std::invalid_argument past 65,535 vertices
// or for a mesh that is no triangle list.
UdfNode SceneMeshNode(const std::string& name, const std::string& materialName, const SceneMesh& mesh,
                      const PropList& props, const float* nodeTM = nullptr);

// Material definitions for the root's "Materials".
// Two layers: "Base" (the base texture, and a "Bump" height map when bumpFile is given, strength
// Amount) and "LightMap" (its page, on the second texture coordinates).
UdfNode LightMappedMaterial(const std::string& name, const std::string& baseFile, const std::string& pageFile,
                            const std::string& bumpFile = std::string(), float bumpAmount = 0);
// One layer with its texture; mirror addressing for sky faces, both sides drawn when twoSided.
UdfNode SingleLayerMaterial(const std::string& name, const std::string& file, bool twoSided = false,
                            bool mirror = false);

// Row-major translation matrix (translation in the fourth row).
std::array<float, 16> TranslationMatrix(float x, float y, float z);

}  // namespace varnholm::media
