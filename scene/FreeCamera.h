#pragma once
// The application's camera placement: a camera path that also listens to the
// window's messages and holds the input device and its speeds. The tour
// copies the path's position, direction and up into it every frame.

#include "device/MessageListener.h"
#include "foundation/Point.h"
#include "foundation/SharedPtr.h"
#include "scene/CameraPath.h"

class InputDevice;

class FreeCamera : public CameraPath, public MessageListener
{
public:
    FreeCamera() = default;
    // Lets go of the last cursor position and leaves the application's listeners.
    ~FreeCamera() override;

    // Joins the application's message listeners and keeps the device and the speeds.
    void AttachInput(InputDevice* input, float moveSpeed, float turnSpeed);

    InputDevice* GetInput() const { return input_; }
    float GetMoveSpeed() const { return moveSpeed_; }
    float GetTurnSpeed() const { return turnSpeed_; }

    // Gaining or losing the focus forgets the last cursor position, so that
    // the next movement starts afresh. Every message answers 1.
    LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    SharedPtr<Point> lastCursor_;

private:
    InputDevice* input_ = nullptr;
    float moveSpeed_ = 1.0f;
    float turnSpeed_ = 0.3f;
};
