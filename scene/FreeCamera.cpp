/*
 * Keeps the input device and speeds for a message-listening camera path, and forgets the
 * remembered cursor whenever focus changes or the camera goes away.
 */
#include "scene/FreeCamera.h"

FreeCamera::~FreeCamera()
{
    lastCursor_.Release();
}

void FreeCamera::AttachInput(InputDevice* input, float moveSpeed, float turnSpeed)
{
    Register();
    input_ = input;
    moveSpeed_ = moveSpeed;
    turnSpeed_ = turnSpeed;
}

LRESULT FreeCamera::MsgProc(HWND, UINT message, WPARAM, LPARAM)
{
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS)
        lastCursor_.Release();
    return 1;
}
