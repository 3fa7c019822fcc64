// Scene objects that take part in the application's registries, on the real
// stand-ins: message listeners and device objects join them, survive a
// device reset and leave them when destroyed.
#include <gtest/gtest.h>

#include <memory>

#include "device/OffscreenDeviceTest.h"
#include "scene/FreeCamera.h"

namespace
{

class SceneDeviceTest : public OffscreenDeviceTest
{
};

// Shows whether the camera still holds a last cursor position.
class WatchedFreeCamera : public FreeCamera
{
public:
    void HoldCursor() { lastCursor_ = SharedPtr<Point>(new Point); }
    bool HoldsCursor() const { return static_cast<bool>(lastCursor_); }
};

TEST_F(SceneDeviceTest, FreeCameraHearsFocusChangesUntilDestroyed)
{
    ASSERT_NO_FATAL_FAILURE(SetSaverMode());
    auto camera = std::make_unique<WatchedFreeCamera>();
    EXPECT_EQ(camera->GetMoveSpeed(), 1.0f);
    EXPECT_EQ(camera->GetTurnSpeed(), 0.3f);

    // Not attached yet: the window's messages do not reach it.
    camera->HoldCursor();
    SendMessageA(window, WM_SETFOCUS, 0, 0);
    EXPECT_TRUE(camera->HoldsCursor());

    camera->AttachInput(nullptr, 2.0f, 0.5f);
    EXPECT_EQ(camera->GetMoveSpeed(), 2.0f);
    EXPECT_EQ(camera->GetTurnSpeed(), 0.5f);
    SendMessageA(window, WM_MOUSEMOVE, 0, 0);
    EXPECT_TRUE(camera->HoldsCursor());
    SendMessageA(window, WM_SETFOCUS, 0, 0);
    EXPECT_FALSE(camera->HoldsCursor());
    camera->HoldCursor();
    SendMessageA(window, WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(camera->HoldsCursor());
    EXPECT_EQ(camera->MsgProc(window, WM_PAINT, 0, 0), 1);

    // Destroyed, it has left the listeners: the next messages go elsewhere.
    camera.reset();
    SendMessageA(window, WM_SETFOCUS, 0, 0);
    SendMessageA(window, WM_KILLFOCUS, 0, 0);
}

}  // namespace
