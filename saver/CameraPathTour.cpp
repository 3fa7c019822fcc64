#include "saver/CameraPathTour.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "data/DataNode.h"
#include "data/FileRef.h"
#include "data/Stream.h"
#include "data/UdfReader.h"
#include "scene/AnimationKey.h"
#include "scene/FreeCamera.h"

void CameraPathTour::SetMedia(FileProvider* archive, const String& mediaRoot)
{
    archive_ = archive;
    mediaRoot_ = mediaRoot;
}

void CameraPathTour::AddPathName(const String& name)
{
    names_.Append(name);
}

bool CameraPathTour::LoadCameraPath(const String& name)
{
    PositionTrack& positions = path_.GetPositionTrack();
    RotationTrack& rotations = path_.GetRotationTrack();
    positions.Clear();
    rotations.Clear();

    FileRef file(mediaRoot_ + "/" + name);
    file.kinds = FileRef::KindDisk | FileRef::KindArchive;
    file.provider = archive_;
    const std::unique_ptr<Stream> stream(file.Open(Stream::ModeRead));
    if (!stream)
        return false;
    UdfReader reader;
    const std::unique_ptr<DataNode> root(reader.Load(stream.get()));
    if (root)
    {
        const DataNode::ChildMap& children = root->GetChildren();
        const auto* entry = children.first;
        for (int32_t i = 0; i < children.count; ++i, entry = entry->next)
        {
            const DataNode& child = *entry->value;
            // A shorter record is no key: reading 32 bytes from it would take
            // whatever follows as the key's values.
            AnimationKey key;
            if (child.GetDataSize() < static_cast<int32_t>(sizeof key))
                continue;
            child.CopyData(&key, sizeof key);
            if (child.GetTypeName() == "pos")
                positions.SetKey(key);
            else
                rotations.SetKey(key);
        }
    }
    reader.Close();

    float start = 0.0f;
    float end = 0.0f;
    const bool playable =
        path_.GetTimeRange(start, end) && std::isfinite(start) && std::isfinite(end) && end > start;
    if (!playable)
    {
        // A path of one instant would end on every frame; an empty one
        // reports no range, so the camera stays where it is.
        positions.Clear();
        rotations.Clear();
    }
    return playable;
}

void CameraPathTour::Start()
{
    playback_ = true;
    pathClock_ = 0.0f;
    if (names_.IsEmpty())
        return;
    AdvanceCursorAtRandom();
    if (LoadPlayablePath())
        BeginPath();
}

bool CameraPathTour::Step()
{
    float start = 0.0f;
    float end = 0.0f;
    if (!playback_ || !path_.GetTimeRange(start, end))
        return false;
    Matrix placement;
    path_.Evaluate(pathClock_, placement);
    // The low 32 bits: the difference stays right when the millisecond
    // count wraps around.
    const auto elapsed = static_cast<std::uint32_t>(stopwatch_.Elapsed());
    if (elapsed != 0)
    {
        pathClock_ += static_cast<float>(elapsed) * speed_;
        stopwatch_.Restart();
    }
    bool changed = false;
    if (pathClock_ > end)
    {
        ChooseNextPath();
        changed = LoadPlayablePath();
        if (changed)
            BeginPath();
    }
    ApplyPathToCamera();
    return changed;
}

bool CameraPathTour::FadeOpacity(float& opacity)
{
    float start = 0.0f;
    float end = 0.0f;
    if (!playback_ || !path_.GetTimeRange(start, end))
        return false;
    // Measured from the path's own start, not from time 0, so a path that
    // starts later fades in as well. The fade-in is looked at first: on a
    // path of fewer than 20 units the fade-out takes over only after the
    // fade-in's 10 units, so the picture steps there from nearly clear to the
    // fade-out's opacity.
    const float fromStart = pathClock_ - start;
    const float toEnd = end - pathClock_;
    float distance = 0.0f;
    if (fromStart < FadeLength)
        distance = fromStart;
    else if (toEnd < FadeLength)
        distance = toEnd;
    else
        return false;
    opacity = std::clamp(1.0f - distance / FadeLength, 0.0f, 1.0f);
    return true;
}

String CameraPathTour::GetCurrentName() const
{
    return names_.CurrentValue();
}

void CameraPathTour::ChooseNextPath()
{
    if (names_.IsEmpty())
        return;
    MoveCurrentToPlayed();
    AdvanceCursorAtRandom();
}

bool CameraPathTour::LoadPlayablePath()
{
    // Every name comes round within two passes over all of them: one to
    // finish the cycle under way, one over the refilled names.
    std::vector<String> tried;
    const int32_t limit = 2 * (names_.Count() + played_.Count());
    for (int32_t step = 0; step <= limit && !names_.IsEmpty(); ++step)
    {
        const String name = names_.CurrentValue();
        if (std::find(tried.begin(), tried.end(), name) == tried.end())
        {
            tried.push_back(name);
            if (LoadCameraPath(name))
                return true;
        }
        ChooseNextPath();
    }
    path_.GetPositionTrack().Clear();
    path_.GetRotationTrack().Clear();
    return false;
}

void CameraPathTour::MoveCurrentToPlayed()
{
    played_.Push(names_.Pop());
    if (!names_.IsEmpty())
        return;
    // A new cycle: every name back, taken one at a time from the played
    // list's cursor.
    while (!played_.IsEmpty())
        names_.Push(played_.Pop());
}

void CameraPathTour::AdvanceCursorAtRandom()
{
    const int steps = std::rand() % names_.Count();
    for (int i = 0; i < steps; ++i)
        names_.Next();
}

void CameraPathTour::BeginPath()
{
    float start = 0.0f;
    float end = 0.0f;
    path_.GetTimeRange(start, end);
    pathClock_ = start;
    Matrix placement;
    path_.Evaluate(pathClock_, placement);
    ApplyPathToCamera();
}

void CameraPathTour::ApplyPathToCamera()
{
    const Vector3& position = path_.GetPosition();
    const Vector3& direction = path_.GetDirection();
    const Vector3& up = path_.GetUp();
    camera_.SetPosition(position.x, position.y, position.z);
    camera_.SetDirection(direction.x, direction.y, direction.z);
    camera_.SetUp(up.x, up.y, up.z);
}
