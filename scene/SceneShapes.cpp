// Scene loading: line shapes and node animation keys.
//
// Shape ("Shape" nodes): "Lines", each line with "LineNumVerts" (int),
// "Line" (that many points of three floats) and "LineClosed" (one byte).
// Animation: "Animation" with up to three tracks "Position", "Scale" and
// "Rotation", each a directory of 32-byte keys (AnimationKey.h); a track of
// type "Sample" or "Linear" interpolates linearly.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "foundation/Array.h"
#include "scene/AnimationController.h"
#include "scene/Scene.h"
#include "scene/SceneFileValues.h"

namespace
{

constexpr std::int32_t kPointSize = 3 * sizeof(float);

// Each key child's first 32 bytes, inserted by time; a child too short for a
// key ends the track.
template <typename Track>
void LoadKeys(const DataNode& keys, Track& track)
{
    bool ended = false;
    ForEachChildOf(keys,
                   [&](const DataNode& key)
                   {
                       if (ended || DataSize(&key) < static_cast<std::int64_t>(sizeof(AnimationKey)))
                       {
                           ended = true;
                           return;
                       }
                       AnimationKey record;
                       std::memcpy(&record, key.GetData(), sizeof(record));
                       track.SetKey(record);
                   });
    const String type = keys.GetTypeName();
    if (type == "Sample" || type == "Linear")
        track.SetFlags(track.GetFlags() | Track::FlagLinear);
}

template <typename Track>
void LoadTrack(const DataNode& animation, const char* name, Track& track)
{
    if (const DataNode* keys = animation.FindChild(String(name)))
        LoadKeys(*keys, track);
}

}  // namespace

bool Scene::LoadShape(const DataNode& definition, SceneNode& node)
{
    const DataNode* lines = definition.FindChild(String("Lines"));
    if (lines == nullptr)
        return false;
    PropertyNode& properties = node.GetProperties();
    ForEachChildOf(*lines,
                   [&](const DataNode& line)
                   {
                       std::int32_t count = 0;
                       if (!ReadChildInt(line, "LineNumVerts", count))
                           return;
                       // Only the points the line really holds.
                       const DataNode* points = line.FindChild(String("Line"));
                       const auto present = static_cast<std::int32_t>(DataSize(points) / kPointSize);
                       Array<Vector3> shape(std::clamp(count, 0, present));
                       if (shape.Count() > 0)
                           std::memcpy(shape.Items(), points->GetData(),
                                       static_cast<std::size_t>(shape.Count()) * kPointSize);
                       std::uint8_t closed = 0;
                       line.GetChildData(String("LineClosed"), &closed, sizeof(closed));
                       properties.SetChildValue(String("LineClosed"), static_cast<std::int32_t>(closed));
                       properties.SetChildValue(String("ShapeLine"), shape);
                   });
    return true;
}

bool Scene::LoadAnimation(const DataNode& definition, SceneNode& node)
{
    const DataNode* animation = definition.FindChild(String("Animation"));
    if (animation == nullptr)
        return true;
    auto* controller = new AnimationController;
    node.AddAnimation(loadOptions_.animationName, SharedPtr<AnimationSource>(controller));
    LoadTrack(*animation, "Position", controller->GetPositionTrack());
    LoadTrack(*animation, "Scale", controller->GetScaleTrack());
    LoadTrack(*animation, "Rotation", controller->GetRotationTrack());
    return true;
}
