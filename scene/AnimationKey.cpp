/*
 * Fills the 32-byte key record. Position keys store x, y, z and a zero fourth value; rotation keys
 * store the quaternion's x, y, z, w. Both keep their spline parameters.
 */
#include "scene/AnimationKey.h"

void AnimationKey::Clear()
{
    *this = AnimationKey();
}

void AnimationKey::InitPosition(float keyTime, float x, float y, float z, float keyContinuity,
                                float keyTension, float keyBias)
{
    time = keyTime;
    values[0] = x;
    values[1] = y;
    values[2] = z;
    // The fourth slot is zeroed so that a reused key carries no old w.
    values[3] = 0.0f;
    continuity = keyContinuity;
    tension = keyTension;
    bias = keyBias;
}

void AnimationKey::InitRotation(float keyTime, const Quaternion& rotation, float keyContinuity,
                                float keyTension, float keyBias)
{
    time = keyTime;
    values[0] = rotation.x;
    values[1] = rotation.y;
    values[2] = rotation.z;
    values[3] = rotation.w;
    continuity = keyContinuity;
    tension = keyTension;
    bias = keyBias;
}
