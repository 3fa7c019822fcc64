/*
 * Checks the settings dialog's rules without any window: the gamma readout text, where the dialog
 * is placed on a given desktop size, and how BuildDisplayModeList turns per-adapter mode records
 * into item texts and a selection. TestFormatBits supplies the bit depth that goes into each text,
 * and NoDesktop gives a desktop mode that no item can match. SelectionTest walks the selection
 * order: the settings' mode on its own adapter, then the desktop mode, then 800 x 600 x 16.
 */
#include "saver/SettingsDialogRules.h"

#include <gtest/gtest.h>

namespace
{

constexpr std::uint32_t X8R8G8B8 = 22;
constexpr std::uint32_t R5G6B5 = 23;
constexpr std::uint32_t X1R5G5B5 = 24;

std::uint32_t TestFormatBits(std::uint32_t format)
{
    // Only the two 16-bit formats give 16; every other value, including NoDesktop's 0, counts as
    // 32.
    return format == R5G6B5 || format == X1R5G5B5 ? 16 : 32;
}

DisplayModeRecord Mode(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                       std::uint32_t refresh = 60)
{
    // The record's field order is width, height, refresh, format, while Mode takes format before
    // refresh.
    return DisplayModeRecord{width, height, refresh, format};
}

// 1 x 1 is never listed, so this desktop matches no item.
const DisplayModeRecord NoDesktop = Mode(1, 1, 0);

std::vector<std::string> Texts(const DisplayModeList& list)
{
    std::vector<std::string> texts;
    for (const DisplayModeItem& item : list.Items)
    {
        texts.push_back(item.Text);
    }
    return texts;
}

std::string SelectedText(const DisplayModeList& list)
{
    // -1 means no selection and prints as "none", the same word SelectedModeText uses in the
    // dialog test.
    return list.Selection < 0 ? std::string("none")
                              : list.Items[static_cast<std::size_t>(list.Selection)].Text;
}

TEST(SettingsDialogRulesTest, GammaReadoutIsGammaPlusHundredPercent)
{
    EXPECT_EQ(GammaReadout(-100), "0%");
    EXPECT_EQ(GammaReadout(0), "100%");
    EXPECT_EQ(GammaReadout(100), "200%");
    // The readout is gamma + 100 with a percent sign: -37 gives 63%.
    EXPECT_EQ(GammaReadout(-37), "63%");
}

TEST(SettingsDialogRulesTest, DialogIsCentredAndNeverPushedOffScreen)
{
    const DialogOrigin large = CentredSettingsDialogOrigin(1920, 1080);
    // The expected origins fit a 530 x 440 dialog, centred and clamped at 0: (1920 - 530) / 2 =
    // 695 and (1080 - 440) / 2 = 320; on 500 x 1000 the x of (500 - 530) / 2 would be negative, so
    // it becomes 0, while y is (1000 - 440) / 2 = 280.
    EXPECT_EQ(large.X, 695);
    EXPECT_EQ(large.Y, 320);

    const DialogOrigin small = CentredSettingsDialogOrigin(400, 300);
    EXPECT_EQ(small.X, 0);
    EXPECT_EQ(small.Y, 0);

    const DialogOrigin narrow = CentredSettingsDialogOrigin(500, 1000);
    EXPECT_EQ(narrow.X, 0);
    EXPECT_EQ(narrow.Y, 280);
}

TEST(SettingsDialogRulesTest, ListSkipsSmallModesAndRepeatedTexts)
{
    const std::vector<AdapterDisplayModes> adapters = {
        {0,
         {Mode(320, 240, X8R8G8B8), Mode(640, 480, X8R8G8B8), Mode(800, 600, X8R8G8B8, 60),
          Mode(800, 600, X8R8G8B8, 75), Mode(800, 600, R5G6B5), Mode(1024, 768, X8R8G8B8)}},
        {1, {Mode(800, 600, X8R8G8B8, 85), Mode(1280, 1024, X1R5G5B5), Mode(640, 400, R5G6B5)}},
    };
    const DisplayModeList list = BuildDisplayModeList(adapters, Settings{}, NoDesktop, TestFormatBits);

    // 320 x 240, 640 x 480 and 640 x 400 are dropped. The three 800 x 600 x 32 records (60 and 75
    // Hz on adapter 0, 85 Hz on adapter 1) collapse into one item. Items keep adapter order, so
    // adapter 1's 1280 x 1024 comes last.
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"800x600x32bit", "800x600x16bit", "1024x768x32bit",
                                                     "1280x1024x16bit"}));
    // The first record of a repeated text is the one bound to its item.
    EXPECT_EQ(list.Items[0].Mode.RefreshRate, 60u);
}

struct SelectionCase
{
    const char* name;
    std::int32_t width, height, depth, adapter;
    DisplayModeRecord desktop;
    const char* expected;
};

// Lets gtest print the case name for a failing parameter instead of the struct's raw bytes.
void PrintTo(const SelectionCase& c, std::ostream* out)
{
    *out << c.name;
}

class SelectionTest : public ::testing::TestWithParam<SelectionCase>
{
};

TEST_P(SelectionTest, PicksBySettingsThenDesktopThenFallback)
{
    // Adapter 0's first item is 800 x 600 x 16, which is the fallback; adapter 1's 800 x 600 in
    // X1R5G5B5 has the same text and adds no item.
    const std::vector<AdapterDisplayModes> adapters = {
        {0, {Mode(800, 600, R5G6B5), Mode(1024, 768, X8R8G8B8), Mode(1280, 1024, X8R8G8B8)}},
        {1, {Mode(1600, 1200, X8R8G8B8), Mode(800, 600, X1R5G5B5, 85)}},
    };
    const SelectionCase& c = GetParam();
    Settings settings;
    settings.Width = c.width;
    settings.Height = c.height;
    settings.Depth = c.depth;
    settings.Adapter = c.adapter;

    const DisplayModeList list = BuildDisplayModeList(adapters, settings, c.desktop, TestFormatBits);
    EXPECT_EQ(SelectedText(list), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionTest,
    ::testing::Values(
        // The settings' mode on the settings' adapter wins over an earlier desktop match.
        SelectionCase{"SettingsModeBeatsDesktop", 1280, 1024, 32, 0, Mode(1024, 768, X8R8G8B8),
                      "1280x1024x32bit"},
        SelectionCase{"SettingsModeOnSecondAdapter", 1600, 1200, 32, 1, Mode(1024, 768, X8R8G8B8),
                      "1600x1200x32bit"},
        // On another adapter the settings' mode does not count; the desktop does.
        SelectionCase{"SettingsModeOnOtherAdapterIgnored", 1600, 1200, 32, 0, Mode(1024, 768, X8R8G8B8),
                      "1024x768x32bit"},
        // The desktop mode beats a later 800 x 600 x 16.
        SelectionCase{"DesktopBeatsFallback", 640, 480, 8, 0, Mode(1024, 768, X8R8G8B8), "1024x768x32bit"},
        SelectionCase{"DesktopNeedsSameFormat", 640, 480, 8, 0, Mode(1024, 768, R5G6B5), "800x600x16bit"},
        // With no match at all the 800 x 600 x 16 item is the fallback.
        SelectionCase{"FallbackWhenNothingMatches", 2048, 1536, 32, 0, NoDesktop, "800x600x16bit"}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

TEST(SettingsDialogRulesTest, NothingSelectedWithoutAnyMatch)
{
    const std::vector<AdapterDisplayModes> adapters = {{0, {Mode(1024, 768, X8R8G8B8)}}};
    Settings settings;
    settings.Width = 1920;
    // Width 1920 with the default height and depth matches nothing, NoDesktop matches nothing, and
    // there is no 800 x 600 x 16 item, so the selection stays -1.
    EXPECT_EQ(BuildDisplayModeList(adapters, settings, NoDesktop, TestFormatBits).Selection, -1);
    // An empty adapter list gives no items at all.
    EXPECT_TRUE(BuildDisplayModeList({}, settings, NoDesktop, TestFormatBits).Items.empty());
}

}  // namespace
