// Scene trees drawn on the offscreen device with real occlusion queries: what
// the frustum keeps, a hidden box drawn as an invisible proxy until it comes
// back into view, and the same picture after a device reset.
#include <gtest/gtest.h>

#include "SceneDrawDevice.h"
#include "device/DeviceStateCache.h"

namespace
{

struct PlacementRow
{
    const char* name;
    Vector3 centre;
    bool covers;
};

const Color kRed = Color::FromRgb(1.0f, 0.0f, 0.0f);
const Color kGreen = Color::FromRgb(0.0f, 1.0f, 0.0f);

}  // namespace

TEST_F(SceneDrawTest, BoxInFrontCoversItsPixelsAndOneOutsideTheFrustumLeavesTheClearColour)
{
    const PlacementRow rows[] = {
        {"in front", Vector3(0.0f, 0.0f, 5.0f), true},
        {"behind the camera", Vector3(0.0f, 0.0f, -5.0f), false},
        {"beside the frustum", Vector3(20.0f, 0.0f, 5.0f), false},
    };
    for (const PlacementRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        root = std::make_unique<SceneNode>();
        RenderStats::Instance().Current().Clear();
        SceneNode* node = AddBox("box", root.get(), row.centre, Vector3(2.0f, 2.0f, 2.0f), kRed);
        ASSERT_TRUE(DrawFrame(row.name).Succeeded());
        EXPECT_EQ(DrawsOf(node), row.covers ? 1 : 0);
        if (row.covers)
        {
            // The box spans a fifth of the view's width at that distance.
            EXPECT_TRUE(IsRed(Centre()));
            EXPECT_TRUE(IsClear(At(2, 2)));
            EXPECT_GT(CountColour(255, 0, 0, 40), 100);
        }
        else
        {
            EXPECT_EQ(CountColour(0, 0, 64, 16), kWidth * kHeight);
        }
    }
}

// A wall between the eye and an occlusion-tested box. The eye stands away
// from the origin, so that distances from the origin would put the box's
// proxy before the wall.
class OcclusionDrawTest : public SceneDrawTest
{
protected:
    void SetUp() override
    {
        SceneDrawTest::SetUp();
        Look(Vector3(0.0f, 0.0f, -20.0f));
        wall = AddBox("wall", root.get(), Vector3(0.0f, 0.0f, -10.0f), Vector3(30.0f, 30.0f, 1.0f), kGreen);
        hidden = AddBox("~box", root.get(), Vector3(0.0f, 0.0f, 5.0f), Vector3(4.0f, 4.0f, 4.0f), kRed);
        hidden->GetOptions().Add(SceneNode::OptionOcclusionCandidate);
    }

    SceneNode* wall = nullptr;
    SceneNode* hidden = nullptr;
};

TEST_F(OcclusionDrawTest, HiddenBoxIsDrawnAsItsProxyUntilItComesBackIntoView)
{
    ASSERT_TRUE(application.SupportsOcclusionQueries());
    DeviceStateCache::SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);

    // Frame 1: the box is drawn inside its query; the wall hides it.
    ASSERT_TRUE(DrawFrame("occlusion-1").Succeeded());
    EXPECT_EQ(DrawsOf(hidden), 1);
    EXPECT_TRUE(IsGreen(Centre()));
    const std::vector<std::uint8_t> walled = pixels;

    // Frames 2 and 3: the query found no pixel; only the proxy is drawn, and
    // the picture does not change.
    RenderStats::Instance().Current().Clear();
    ASSERT_TRUE(DrawFrame("occlusion-2").Succeeded());
    EXPECT_EQ(DrawsOf(hidden), 1);
    EXPECT_EQ(pixels, walled);
    std::int32_t occluded = 0;
    EXPECT_TRUE(RenderStats::Instance().Current().GetChildValue(StatOccluded, occluded));
    EXPECT_EQ(occluded, 2);
    ASSERT_TRUE(DrawFrame("occlusion-3").Succeeded());
    EXPECT_EQ(DrawsOf(hidden), 1);
    EXPECT_EQ(pixels, walled);
    DWORD colorWrite = 0;
    ASSERT_TRUE(DeviceStateCache::GetRenderState(D3DRS_COLORWRITEENABLE, colorWrite));
    EXPECT_EQ(colorWrite, 0xFu);

    // The wall moves away: the proxy's query counts pixels (still without
    // drawing any colour), and the box is drawn the frame after.
    wall->GetTransform(true).SetPosition(0.0f, 100.0f, -10.0f);
    ASSERT_TRUE(DrawFrame("occlusion-4").Succeeded());
    EXPECT_EQ(DrawsOf(hidden), 1);
    EXPECT_TRUE(IsClear(Centre()));
    ASSERT_TRUE(DrawFrame("occlusion-5").Succeeded());
    EXPECT_EQ(DrawsOf(hidden), 2);
    EXPECT_TRUE(IsRed(Centre()));
}

TEST_F(OcclusionDrawTest, EyeInsideTheHiddenBoxDrawsIt)
{
    ASSERT_TRUE(DrawFrame("eye-inside-1").Succeeded());
    ASSERT_TRUE(DrawFrame("eye-inside-2").Succeeded());
    ASSERT_EQ(DrawsOf(hidden), 1);  // hidden behind the wall

    // The eye steps into the box (behind the wall), looking back at the wall:
    // the old result says 0 pixels, but the box is drawn.
    hidden->GetTransform(true).SetScale(6.0f, 6.0f, 6.0f);
    Look(Vector3(0.0f, 0.0f, 5.0f), Vector3(0.0f, 0.0f, -1.0f));
    ASSERT_TRUE(DrawFrame("eye-inside-3").Succeeded());
    EXPECT_EQ(DrawsOf(hidden), 2);
}

TEST_F(OcclusionDrawTest, PassWithoutOcclusionTestsDrawsEverythingEveryFrame)
{
    for (int frame = 1; frame <= 3; ++frame)
        ASSERT_TRUE(DrawFrame("no-occlusion", 0x40).Succeeded());
    EXPECT_EQ(DrawsOf(hidden), 3);
    EXPECT_TRUE(IsGreen(Centre()));
}

TEST_F(OcclusionDrawTest, SameFrameAfterADeviceResetGivesTheSamePicture)
{
    // The box is seen through a gap: the wall stands aside on the left.
    wall->GetTransform(true).SetPosition(-16.0f, 0.0f, -10.0f);
    ASSERT_TRUE(DrawFrame("before-reset-1").Succeeded());
    ASSERT_TRUE(DrawFrame("before-reset-2").Succeeded());
    const std::vector<std::uint8_t> before = pixels;
    EXPECT_TRUE(IsRed(Centre()));
    EXPECT_GT(CountColour(0, 255, 0, 40), 100);

    ResetDevice();
    ASSERT_TRUE(DrawFrame("after-reset-1").Succeeded());
    ASSERT_TRUE(DrawFrame("after-reset-2").Succeeded());
    EXPECT_EQ(pixels, before);

    // Hidden again: the proxy cube refills its block after the reset.
    wall->GetTransform(true).SetPosition(0.0f, 0.0f, -10.0f);
    ASSERT_TRUE(DrawFrame("after-reset-3").Succeeded());
    const int draws = DrawsOf(hidden);
    ResetDevice();
    ASSERT_TRUE(DrawFrame("after-reset-4").Succeeded());
    ASSERT_TRUE(DrawFrame("after-reset-5").Succeeded());
    ASSERT_TRUE(DrawFrame("after-reset-6").Succeeded());
    EXPECT_TRUE(IsGreen(Centre()));
    // The reset lost the pending result, so one frame drew the box again; the
    // proxies after that kept it hidden.
    EXPECT_EQ(DrawsOf(hidden), draws + 1);
}
