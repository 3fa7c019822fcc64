/*
 * Tests the order in which ChooseFullscreenMode makes its attempts, against ScriptedDevice, whose
 * Search and SetMode callbacks record every request and every set attempt. A desktop-mode run
 * searches with multisampling, then at 800 by 600 with multisampling, then with no match flags. A
 * fixed mode searches for its stored size and back-buffer format. The tests read the recorded
 * requests and the call count to check which searches were made, in what order, and when the
 * choice fails.
 */
#include "saver/FullscreenModeChoice.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// A scripted device framework: which requests find settings, how often setting
// the mode fails.
struct ScriptedDevice
{
    bool refusesMultisampling = false;
    bool has800x600 = true;
    int setModeFailures = 0;

    std::vector<FullscreenModeRequest> searches;
    int setModeCalls = 0;

    // A search fails when multisampling is asked of a refusing device, or when 800 wide is asked
    // by resolution while has800x600 is false; any other request finds settings.
    ModeSearch Search()
    {
        return [this](const FullscreenModeRequest& request)
        {
            searches.push_back(request);
            if (refusesMultisampling && (request.MatchFlags & MatchMultiSample) != 0)
            {
                return false;
            }
            return (request.MatchFlags & MatchResolution) == 0 || has800x600 || request.Width != 800;
        };
    }
    ModeSet SetMode()
    {
        // The first setModeFailures calls fail: with 1, call 1 gives 1 > 1, false, and call 2
        // gives true.
        return [this]
        {
            ++setModeCalls;
            return setModeCalls > setModeFailures;
        };
    }
};

FullscreenModeRequest Request(std::uint32_t flags, std::uint32_t width = 0, std::uint32_t height = 0,
                              std::uint32_t format = 0)
{
    // The last two fields are 2 and 0 in every expected request here.
    return FullscreenModeRequest{flags, width, height, format, 2, 0};
}

TEST(FullscreenModeChoiceTest, DesktopModeWithMultisampling)
{
    ScriptedDevice device;
    EXPECT_TRUE(ChooseFullscreenMode(Settings{}, device.Search(), device.SetMode()));
    EXPECT_EQ(device.searches, std::vector<FullscreenModeRequest>{Request(MatchMultiSample)});
    EXPECT_EQ(device.setModeCalls, 1);
}

TEST(FullscreenModeChoiceTest, DesktopFallsBackTo800x600ThenToNoMultisampling)
{
    ScriptedDevice device;
    device.refusesMultisampling = true;
    // Both multisampling searches are refused and the flagless one succeeds; the first set then
    // fails and the second succeeds.
    device.setModeFailures = 1;
    EXPECT_TRUE(ChooseFullscreenMode(Settings{}, device.Search(), device.SetMode()));
    EXPECT_EQ(device.searches, (std::vector<FullscreenModeRequest>{
                                   Request(MatchMultiSample),
                                   Request(MatchResolution | MatchMultiSample, 800, 600), Request(0)}));
    EXPECT_EQ(device.setModeCalls, 2);
}

TEST(FullscreenModeChoiceTest, FixedModeAsksForItsSizeAndDepth)
{
    // A 16-bit depth asks for X1R5G5B5; 24 and 32 both ask for X8R8G8B8.
    const std::pair<std::int32_t, std::uint32_t> depths[] = {
        {16, BackBufferX1R5G5B5}, {32, BackBufferX8R8G8B8}, {24, BackBufferX8R8G8B8}};
    for (const auto& [depth, format] : depths)
    {
        Settings settings;
        settings.UseDesktop = false;
        settings.Width = 1024;
        settings.Height = 768;
        settings.Depth = depth;
        ScriptedDevice device;
        device.refusesMultisampling = true;
        EXPECT_TRUE(ChooseFullscreenMode(settings, device.Search(), device.SetMode()));
        // No 800 x 600 retry in fixed mode; the mode is set with what is stored.
        EXPECT_EQ(device.searches,
                  std::vector<FullscreenModeRequest>{
                      Request(MatchResolution | MatchBackBufferFormat | MatchMultiSample, 1024, 768, format)})
            << depth;
        EXPECT_EQ(device.setModeCalls, 1);
    }
}

TEST(FullscreenModeChoiceTest, FixedModeRetriesWithoutMultisamplingWhenSettingFails)
{
    Settings settings;
    settings.UseDesktop = false;
    ScriptedDevice device;
    device.setModeFailures = 1;
    EXPECT_TRUE(ChooseFullscreenMode(settings, device.Search(), device.SetMode()));
    ASSERT_EQ(device.searches.size(), 2u);
    // Default settings give 800 by 600 and X8R8G8B8, as the retry shows, and the retry drops only
    // the multisampling flag.
    EXPECT_EQ(device.searches[1],
              Request(MatchResolution | MatchBackBufferFormat, 800, 600, BackBufferX8R8G8B8));
    EXPECT_EQ(device.setModeCalls, 2);
}

TEST(FullscreenModeChoiceTest, FailsOnlyWhenAFoundModeCannotBeSetTwice)
{
    ScriptedDevice twice;
    twice.setModeFailures = 2;
    // Two failed sets of a found mode are the case that returns false.
    EXPECT_FALSE(ChooseFullscreenMode(Settings{}, twice.Search(), twice.SetMode()));
    EXPECT_EQ(twice.setModeCalls, 2);

    // Nothing found for the fallback: the run goes on without a mode.
    ScriptedDevice nothing;
    nothing.setModeFailures = 5;
    Settings settings;
    settings.UseDesktop = false;
    // This search never finds settings, so one set attempt is made, and its failure does not fail
    // the choice.
    ModeSearch none = [&](const FullscreenModeRequest& request)
    {
        nothing.searches.push_back(request);
        return false;
    };
    EXPECT_TRUE(ChooseFullscreenMode(settings, none, nothing.SetMode()));
    EXPECT_EQ(nothing.setModeCalls, 1);
}

}  // namespace
