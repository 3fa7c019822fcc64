#pragma once
// How a skinned mesh's vertices hang on its bones, as mesh loading reads it:
// per vertex the index of its first weight and its number of weights, the
// weights as (bone, weight) pairs, and the bone names (bone i is the node
// named boneNames[i] under the bones root).

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/String.h"

struct BoneWeight
{
    std::int32_t bone = 0;
    float weight = 0.0f;
};
static_assert(sizeof(BoneWeight) == 8, "weight pairs are read as 8-byte records");

struct SkinRecord
{
    Array<std::int32_t> vertexBoneOffsets;  // "VertBoneOffs"
    Array<std::int32_t> vertexBoneCounts;   // "VertBoneNums"
    Array<BoneWeight> boneWeights;          // "BoneWeights"
    Array<String> boneNames;                // "BoneNames"
};
