/*
 * Places the transform from its two key tracks at a given time: the position track gives its
 * position, and the rotation track's quaternion turns fixed forward and up axes into its frame.
 */
#include "scene/CameraPath.h"

bool CameraPath::Evaluate(float time, Matrix& out)
{
    Vector3 position = GetPosition();
    position_.EvaluateVector(time, position);
    Quaternion rotation;
    rotation_.EvaluateRotation(time, rotation);

    D3DXMATRIX turn;
    D3DXMatrixRotationQuaternion(&turn, &rotation);
    const Vector3 forward(0.0f, 0.0f, 1.0f);
    const Vector3 upward(0.0f, 1.0f, 0.0f);
    Vector3 direction;
    Vector3 up;
    D3DXVec3TransformCoord(&direction, &forward, &turn);
    D3DXVec3TransformCoord(&up, &upward, &turn);

    SetPosition(position.x, position.y, position.z);
    SetOrientation(direction, up);
    // The matrix is read only after both position and orientation are set, so it reflects this
    // evaluation.
    out = GetMatrix();
    return true;
}

bool CameraPath::GetTimeRange(float& start, float& end)
{
    bool found = false;
    float first = 0.0f;
    float last = 0.0f;
    if (position_.GetKeyTimeRange(first, last))
        UniteTimeRanges(found, start, end, first, last);
    if (rotation_.GetKeyTimeRange(first, last))
        UniteTimeRanges(found, start, end, first, last);
    return found;
}
