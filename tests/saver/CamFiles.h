#pragma once
// Camera-path files for the tour's tests, written with the media tools' own
// writer: position keys of type "pos" and rotation keys of type "rot".

#include <cstdint>
#include <string>
#include <vector>

#include "CameraPathFile.h"
#include "UdfWriter.h"
#include "scene/AnimationKey.h"

namespace cam_files
{

inline AnimationKey PositionKey(float time, float x, float y, float z)
{
    return varnholm::media::PositionKey(time, varnholm::media::Vec3(x, y, z));
}

// A rotation key of the identity turn: the camera looks along +z.
inline AnimationKey LookAlongZ(float time)
{
    return varnholm::media::RotationKey(time, {0.0f, 0.0f, 0.0f, 1.0f});
}

inline std::vector<uint8_t> KeyBytes(const AnimationKey& key)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&key);
    return std::vector<uint8_t>(bytes, bytes + sizeof key);
}

// The file image of a path with these position and rotation keys, as the village tool writes it.
inline std::vector<uint8_t> CamFile(const std::vector<AnimationKey>& positions,
                                    const std::vector<AnimationKey>& rotations)
{
    return varnholm::media::EncodeUdf(varnholm::media::CameraPathTree(positions, rotations));
}

// A straight path from (x, y, z0) to (x, y, z1) over [start, end], looking along +z.
inline std::vector<uint8_t> StraightPath(float start, float end, float x, float y, float z0, float z1)
{
    return CamFile({PositionKey(start, x, y, z0), PositionKey(end, x, y, z1)}, {LookAlongZ(start), LookAlongZ(end)});
}

inline std::string AsText(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace cam_files
