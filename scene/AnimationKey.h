#pragma once
// One key of a key track, in the layout the scene and camera-path files store
// it: 32 bytes of little-endian floats.
//
//   offset  field       position and scale keys   rotation keys
//   0       time        key time                  key time
//   4..16   value 0..3  x, y, z, 0 (unused)       quaternion x, y, z, w
//   20      continuity  spline continuity         spline continuity
//   24      tension     spline tension            spline tension
//   28      bias        spline bias               spline bias

#include "foundation/Vector3.h"

struct AnimationKey
{
    // Time 0, every value and parameter 0.
    void Clear();
    void InitPosition(float keyTime, float x, float y, float z, float keyContinuity, float keyTension,
                      float keyBias);
    void InitRotation(float keyTime, const Quaternion& rotation, float keyContinuity, float keyTension,
                      float keyBias);
    Vector3 GetPosition() const { return Vector3(values[0], values[1], values[2]); }
    Quaternion GetRotation() const { return Quaternion(values[0], values[1], values[2], values[3]); }

    float time = 0.0f;
    float values[4] = {};
    float continuity = 0.0f;
    float tension = 0.0f;
    float bias = 0.0f;
};

static_assert(sizeof(AnimationKey) == 32, "keys are read from files as 32-byte records");
