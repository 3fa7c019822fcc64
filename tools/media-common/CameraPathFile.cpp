/*
 * Builds the ".cam" tree by turning each key into a leaf of eight floats written with AppendFloat.
 * Positions are added before rotations, and each list is numbered from 0.
 */
#include "CameraPathFile.h"

#include <string>

namespace varnholm::media
{

UdfNode CameraPathTree(const std::vector<AnimationKey>& positions, const std::vector<AnimationKey>& rotations)
{
    UdfNode root = UdfNode::Directory("", "");
    auto add = [&](const char* prefix, const std::vector<AnimationKey>& keys) {
        for (size_t i = 0; i < keys.size(); ++i)
        {
            const AnimationKey& key = keys[i];
            std::vector<uint8_t> bytes;
            // The eight floats follow the 32-byte key layout: time, four values, continuity,
            // tension, bias.
            for (float value : {key.time, key.values[0], key.values[1], key.values[2], key.values[3], key.continuity,
                                key.tension, key.bias})
                AppendFloat(bytes, value);
            // The leaf's name is the prefix plus its index, for example "pos0" or "rot2". Its type
            // is the bare prefix.
            root.AddLeaf(prefix + std::to_string(i), prefix, std::move(bytes));
        }
    };
    add("pos", positions);
    add("rot", rotations);
    return root;
}

}  // namespace varnholm::media
