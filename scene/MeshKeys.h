#pragma once
// The keys of a mesh definition in a scene file, read and checked before
// anything is made from them. Everything in a scene file is input: a mesh
// whose keys do not describe sound geometry is skipped as a whole, like one
// that lacks a key.
//
//   "IndexSize"   int: 2 or 4 bytes per index
//   "NumVerts"    int: vertex count, above 0
//   "NumIndexes"  int: index count, above 0
//   "DECL"        up to 32 vertex elements of 8 bytes ending with the END
//                 element; all on stream 0, of known types, with a FLOAT3
//                 position 0
//   "Verts"       at least NumVerts x stride bytes
//   "Indexes"     at least NumIndexes x IndexSize bytes, every index below NumVerts
//   "Adjacency"   optional: three face numbers per face
// A skinned mesh adds:
//   "BoneNames"     children "0" to "n-1", each a bone name
//   "VertBoneOffs"  at least NumVerts ints: a vertex's first weight pair
//   "VertBoneNums"  at least NumVerts ints: its number of weight pairs
//   "BoneWeights"   8-byte pairs (int bone below n, float weight); every
//                   vertex's pairs lie inside them

#include <cstdint>

#include "data/DataNode.h"
#include "device/VertexFormat.h"

struct MeshKeys
{
    std::int32_t indexSize = 0;
    std::int32_t vertexCount = 0;
    std::int32_t indexCount = 0;
    VertexFormat format;
    DataNode* vertices = nullptr;
    DataNode* indices = nullptr;
    DataNode* adjacency = nullptr;  // null when absent
};

struct SkinKeys
{
    const DataNode* boneNames = nullptr;
    std::int32_t boneCount = 0;
    DataNode* offsets = nullptr;
    DataNode* counts = nullptr;
    DataNode* weights = nullptr;
    std::int32_t weightCount = 0;
};

// Reads and checks the geometry keys; false when one is missing or unsound.
bool ReadMeshKeys(const DataNode& definition, MeshKeys& out);

enum class SkinKeysResult
{
    None,     // no "BoneNames": a plain mesh
    Sound,    // a skinned mesh whose keys hold together
    Damaged,  // "BoneNames" is there but the skin keys are missing or unsound
};

// Reads and checks the skin keys of a mesh whose geometry keys passed.
SkinKeysResult ReadSkinKeys(const DataNode& definition, const MeshKeys& mesh, SkinKeys& out);
