#pragma once
// The coefficients of one piece of a key track: the stretch between two
// neighbouring keys, built from those keys and the keys around them, and its
// evaluation. Key times take no part in the shape: tangents and controls come
// from the key values and their tension, continuity and bias alone.

#include "foundation/Vector3.h"
#include "scene/AnimationKey.h"

// A position or scale segment: a cubic Hermite curve whose tangents are not
// scaled by the segment's length.
struct VectorSegment
{
    using Value = Vector3;

    // The segment from first to second; before and after are the keys around
    // them, null where the track has none.
    static VectorSegment Build(const AnimationKey* before, const AnimationKey& first,
                               const AnimationKey& second, const AnimationKey* after);
    static Vector3 KeyValue(const AnimationKey& key) { return key.GetPosition(); }

    // The value at time: along the straight line when linear, else along the
    // cubic. A segment shorter than 0.0001 gives its start value.
    Vector3 Evaluate(float time, bool linear) const;

    float t0 = 0.0f;
    float t1 = 0.0f;
    Vector3 p0;  // start value
    Vector3 p1;  // end value
    Vector3 m0;  // outgoing tangent at p0
    Vector3 m1;  // incoming tangent at p1
};

// A rotation segment: a cubic Bezier curve on the unit quaternions, evaluated
// by repeated spherical-linear interpolation.
struct RotationSegment
{
    using Value = Quaternion;

    static RotationSegment Build(const AnimationKey* before, const AnimationKey& first,
                                 const AnimationKey& second, const AnimationKey* after);
    static Quaternion KeyValue(const AnimationKey& key) { return key.GetRotation(); }

    // The rotation at time: one slerp when linear, else six. A segment
    // shorter than 0.0001 gives its start rotation.
    Quaternion Evaluate(float time, bool linear) const;

    float t0 = 0.0f;
    float t1 = 0.0f;
    Quaternion q0;  // start rotation
    Quaternion q1;  // end rotation
    Quaternion a;   // inner control after q0
    Quaternion b;   // inner control before q1
};
