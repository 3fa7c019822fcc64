// Scene objects that take part in the application's registries, on the real
// stand-ins: message listeners and device objects join them, survive a
// device reset and leave them when destroyed.
#include <gtest/gtest.h>

#include <memory>

#include "d3d9_testing.h"
#include "device/OffscreenDeviceTest.h"
#include "scene/FreeCamera.h"
#include "scene/SceneNode.h"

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

SceneNode* Node(const char* name)
{
    auto* node = new SceneNode;
    node->SetName(String(name));
    return node;
}

void ResetDevice()
{
    varnholm::testing::MakeDeviceResettable(CurrentDevice);
    ASSERT_TRUE(CurrentApplication->CheckDevice());
}

TEST_F(SceneDeviceTest, NodeQueriesSurviveAResetAndLeaveWithTheirTree)
{
    ASSERT_NO_FATAL_FAILURE(SetSaverMode());
    if (!application.SupportsOcclusionQueries())
        GTEST_SKIP() << "the device has no occlusion queries";
    auto root = std::make_unique<SceneNode>();
    SceneNode* lamp = Node("~Lamp");
    root->AddChild(lamp);
    lamp->AddChild(Node("Glow"));

    // One query in flight, one never used.
    OcclusionQuery& query = lamp->GetOcclusionQuery();
    ASSERT_TRUE(query.Begin());
    ASSERT_TRUE(query.End());
    EXPECT_EQ(query.GetState(), OcclusionQuery::Ended);

    // Registered with the application, both are invalidated and restored by a reset.
    ASSERT_NO_FATAL_FAILURE(ResetDevice());
    EXPECT_EQ(query.GetState(), OcclusionQuery::Idle);
    EXPECT_EQ(root->GetOcclusionQuery().GetState(), OcclusionQuery::Idle);
    ASSERT_TRUE(query.Begin());
    ASSERT_TRUE(query.End());
    // The answer comes once the device has worked through its commands, as in a frame loop.
    DWORD pixels = 1;
    for (int frame = 0; frame < 100 && !query.GetResult(pixels); ++frame)
        CurrentDevice->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(pixels, 0u);  // nothing was drawn between Begin and End

    // Gone with the tree: a later reset reaches none of them.
    root.reset();
    ASSERT_NO_FATAL_FAILURE(ResetDevice());
}

}  // namespace
