#pragma once
// A transform driven by a position key track and a rotation key track:
// evaluating the path at a time moves the transform's position and turns its
// frame (direction (0, 0, 1) and up (0, 1, 0) rotated by the track's
// quaternion). The camera-path tour loads one path file at a time into it.

#include "scene/KeyTrack.h"
#include "scene/Transform.h"

class CameraPath : public Transform
{
public:
    CameraPath() = default;
    CameraPath(const CameraPath&) = delete;
    CameraPath& operator=(const CameraPath&) = delete;
    ~CameraPath() override = default;

    PositionTrack& GetPositionTrack() { return position_; }
    RotationTrack& GetRotationTrack() { return rotation_; }

    // Moves the transform to the tracks' values at time (the current
    // position when the position track is empty, no rotation when the
    // rotation track is) and gives its matrix; true.
    bool Evaluate(float time, Matrix& out) override;
    // The position keys' range widened by the rotation keys'; false when
    // neither track has keys.
    bool GetTimeRange(float& start, float& end) override;

private:
    PositionTrack position_;
    RotationTrack rotation_;
};
