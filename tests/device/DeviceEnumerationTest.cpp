/*
 * Tests how DeviceEnumeration builds its adapter, device and combo lists from a FakeDirect3D, and
 * how FindBestSettings picks settings from them. The fixture hands the fake to the enumeration,
 * and each test shapes the fake's adapters before calling Enumerate, since searches only see what
 * enumeration kept. FindBestSettings treats the fields flagged in matchFlags as requests and
 * writes its choices back into the same DeviceSettings, so a reused object carries earlier results
 * into the next search. Searches on one enumeration also share state: a depth choice can depend on
 * where an earlier search stopped in a combo's list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FakeDirect3D.h"
#include "device/DeviceEnumeration.h"

namespace
{

// Copies a list into a vector by starting at First() and following next exactly Count() times, so
// it never depends on how the last node ends; an empty list gives an empty vector and the node is
// never read.
template <typename T>
std::vector<T> FromFirst(List<T>& list)
{
    std::vector<T> values;
    auto* node = list.First();
    for (int32_t i = 0; i < list.Count(); ++i, node = node->next)
        values.push_back(node->value);
    return values;
}

class DeviceEnumerationTest : public ::testing::Test
{
protected:
    // SetDirect3D has to come first, because Enumerate fails without a Direct3D, as the
    // NeedsDirect3D test shows.
    void Enumerate()
    {
        enumeration.SetDirect3D(&direct3d);
        ASSERT_TRUE(enumeration.Enumerate());
    }

    // Walks adapters, then their devices, then their combos in list order, and returns the first
    // combo whose adapter format, back-buffer format and windowed flag all match, or nullptr if
    // none does.
    DeviceCombo* FindCombo(D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat, bool windowed)
    {
        for (AdapterInfo* adapter : FromFirst(enumeration.GetAdapters()))
            for (DeviceInfo* device : FromFirst(adapter->devices))
                for (DeviceCombo* combo : FromFirst(device->combos))
                    if (combo->adapterFormat == adapterFormat &&
                        combo->backBufferFormat == backBufferFormat && combo->windowed == windowed)
                        return combo;
        return nullptr;
    }

    // Declared before enumeration, so it is destroyed after it and outlives the pointer handed
    // over by SetDirect3D.
    FakeDirect3D direct3d;
    DeviceEnumeration enumeration;
};

}  // namespace

// With no Direct3D set, both enumeration and search fail rather than produce empty results.
TEST(DeviceEnumeration, NeedsDirect3D)
{
    DeviceEnumeration enumeration;
    DeviceSettings settings;
    EXPECT_FALSE(enumeration.Enumerate());
    EXPECT_FALSE(enumeration.FindBestSettings(settings));
}

// Enumerate still succeeds here; it is the adapter left with no combos that is dropped, leaving a
// count of zero, so the search has nothing to choose from.
TEST_F(DeviceEnumerationTest, NoQualifyingAdapterStillEnumeratesButNothingIsFound)
{
    FakeAdapter adapter = FakeDirect3D::TypicalAdapter();
    adapter.depthFormats.clear();  // every combo is dropped for want of a depth format
    direct3d.adapters = {adapter};
    Enumerate();
    EXPECT_EQ(enumeration.GetAdapters().Count(), 0);
    DeviceSettings settings;
    EXPECT_FALSE(enumeration.FindBestSettings(settings));
}

// The expected order sorts by width, then height, then format, then refresh rate: at 800 x 600
// both X8R8G8B8 modes (60, then 75 Hz) come before the R5G6B5 mode at 60 Hz.
TEST_F(DeviceEnumerationTest, ModesAreSortedAndCombosCarryTheirChoices)
{
    FakeAdapter adapter = FakeDirect3D::TypicalAdapter();
    // The pure-device bit adds a fourth vertex-processing kind, giving the list 3, 2, 1, 0 below,
    // and the extra interval bit adds INTERVAL_TWO to the fullscreen intervals.
    adapter.devices[D3DDEVTYPE_HAL].DevCaps |= D3DDEVCAPS_PUREDEVICE;
    adapter.devices[D3DDEVTYPE_HAL].PresentationIntervals |= D3DPRESENT_INTERVAL_TWO;
    direct3d.adapters = {adapter};
    Enumerate();

    AdapterInfo* info = enumeration.GetAdapters().Current();
    std::vector<std::tuple<UINT, UINT, D3DFORMAT, UINT>> modes;
    for (const D3DDISPLAYMODE& mode : FromFirst(info->displayModes))
        modes.emplace_back(mode.Width, mode.Height, mode.Format, mode.RefreshRate);
    const std::vector<std::tuple<UINT, UINT, D3DFORMAT, UINT>> sorted{
        {640, 480, D3DFMT_X8R8G8B8, 60}, {800, 600, D3DFMT_X8R8G8B8, 60},  {800, 600, D3DFMT_X8R8G8B8, 75},
        {800, 600, D3DFMT_R5G6B5, 60},   {1024, 768, D3DFMT_X8R8G8B8, 60},
    };
    EXPECT_EQ(modes, sorted);

    DeviceCombo* fullscreen = FindCombo(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false);
    ASSERT_NE(fullscreen, nullptr);
    EXPECT_EQ(FromFirst(fullscreen->depthStencilFormats),
              (std::vector<D3DFORMAT>{D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8}));
    EXPECT_EQ(FromFirst(fullscreen->multiSampleTypes),
              (std::vector<MultiSampleChoice>{{D3DMULTISAMPLE_NONE, 1}, {D3DMULTISAMPLE_2_SAMPLES, 2}}));
    EXPECT_EQ(FromFirst(fullscreen->vertexProcessingTypes), (std::vector<std::int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(FromFirst(fullscreen->presentIntervals),
              (std::vector<UINT>{D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT,
                                 D3DPRESENT_INTERVAL_ONE, D3DPRESENT_INTERVAL_TWO}));

    // Windowed combos never offer intervals above one.
    DeviceCombo* windowed = FindCombo(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true);
    ASSERT_NE(windowed, nullptr);
    EXPECT_EQ(FromFirst(windowed->presentIntervals),
              (std::vector<UINT>{D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT,
                                 D3DPRESENT_INTERVAL_ONE}));

    // A back-buffer format Direct3D refuses makes no combo.
    EXPECT_EQ(FindCombo(D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10, false), nullptr);
}

// With DevCaps cleared the device offers no hardware processing kind, so the default search has to
// settle on software processing.
TEST_F(DeviceEnumerationTest, SoftwareOnlyDeviceOffersSoftwareProcessing)
{
    FakeAdapter adapter = FakeDirect3D::TypicalAdapter();
    adapter.devices[D3DDEVTYPE_HAL].DevCaps = 0;
    direct3d.adapters = {adapter};
    Enumerate();
    DeviceSettings settings;
    ASSERT_TRUE(enumeration.FindBestSettings(settings));
    EXPECT_EQ(settings.vertexProcessing, SoftwareVertexProcessing);
}

// With matchFlags zero every field is chosen: the fake's desktop, as these expectations show, is
// 1024 x 768 at 60 Hz in X8R8G8B8, and a fullscreen search without a resolution copies it exactly.
TEST_F(DeviceEnumerationTest, FullscreenWithoutResolutionTakesTheDesktopMode)
{
    direct3d.adapters = {FakeDirect3D::TypicalAdapter()};
    Enumerate();
    DeviceSettings settings;
    ASSERT_TRUE(enumeration.FindBestSettings(settings));
    EXPECT_FALSE(settings.windowed);
    EXPECT_EQ(settings.adapter, 0u);
    EXPECT_EQ(settings.deviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(settings.backBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(settings.displayMode.Width, 1024u);
    EXPECT_EQ(settings.displayMode.Height, 768u);
    EXPECT_EQ(settings.displayMode.RefreshRate, 60u);
    EXPECT_EQ(settings.displayMode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(settings.depthStencilFormat, D3DFMT_D24S8);  // 32 bits, no D32: the last 32-bit format offered
    EXPECT_EQ(settings.multiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(settings.vertexProcessing, HardwareVertexProcessing);
    EXPECT_EQ(settings.presentInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE));
    EXPECT_EQ(settings.caps.DevCaps, FakeDirect3D::HardwareCaps().DevCaps);
}

// A fullscreen search without a requested resolution must find a mode equal to the desktop in
// every field, refresh rate included; it does not fall back to a near mode.
TEST_F(DeviceEnumerationTest, FullscreenFailsWithoutAModeEqualToTheDesktop)
{
    direct3d.adapters = {FakeDirect3D::TypicalAdapter()};
    direct3d.desktop.RefreshRate = 85;  // no listed mode runs at 85 Hz
    Enumerate();
    DeviceSettings settings;
    EXPECT_FALSE(enumeration.FindBestSettings(settings));
}

// 800 x 600 is listed at 60 and 75 Hz in X8R8G8B8 and at 60 Hz in R5G6B5, so a resolution-only
// request takes 75 Hz and the 32-bit format.
TEST_F(DeviceEnumerationTest, RequestedResolutionGetsItsHighestRefreshRate)
{
    direct3d.adapters = {FakeDirect3D::TypicalAdapter()};
    Enumerate();
    DeviceSettings settings;
    settings.matchFlags = MatchResolution;
    settings.displayMode.Width = 800;
    settings.displayMode.Height = 600;
    ASSERT_TRUE(enumeration.FindBestSettings(settings));
    EXPECT_EQ(settings.displayMode.RefreshRate, 75u);
    EXPECT_EQ(settings.displayMode.Format, D3DFMT_X8R8G8B8);

    // Adding MatchRefreshRate pins the rate, so 60 Hz is kept over 75.
    settings.matchFlags = MatchResolution | MatchRefreshRate;
    settings.displayMode.RefreshRate = 60;
    ASSERT_TRUE(enumeration.FindBestSettings(settings));
    EXPECT_EQ(settings.displayMode.RefreshRate, 60u);

    // The resolution and rate flags are still set, and no 1280-wide mode exists, so the search
    // fails instead of relaxing the request.
    settings.displayMode.Width = 1280;
    EXPECT_FALSE(enumeration.FindBestSettings(settings));
}

// The only 16-bit mode at 800 x 600 is R5G6B5 at 60 Hz, so the display mode follows the
// back-buffer format, and the 16-bit combo's depth choice is D16.
TEST_F(DeviceEnumerationTest, SixteenBitRequestGetsSixteenBitFormats)
{
    direct3d.adapters = {FakeDirect3D::TypicalAdapter()};
    Enumerate();
    DeviceSettings settings;
    settings.matchFlags = MatchResolution | MatchBackBufferFormat;
    settings.backBufferFormat = D3DFMT_X1R5G5B5;  // not offered: another 16-bit format stands in
    settings.displayMode.Width = 800;
    settings.displayMode.Height = 600;
    ASSERT_TRUE(enumeration.FindBestSettings(settings));
    EXPECT_EQ(settings.backBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(settings.displayMode.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(settings.depthStencilFormat, D3DFMT_D16);
}

// The extra windowed R5G6B5 combo is never chosen: a windowed search keeps the desktop's format
// and size, so it finds X8R8G8B8 at 1024 wide.
TEST_F(DeviceEnumerationTest, WindowedRequestTakesTheDesktopModeAndFormat)
{
    FakeAdapter adapter = FakeDirect3D::TypicalAdapter();
    adapter.deviceTypes.insert({D3DFMT_R5G6B5, D3DFMT_R5G6B5, true});
    direct3d.adapters = {adapter};
    Enumerate();
    DeviceSettings settings;
    settings.windowed = true;
    ASSERT_TRUE(enumeration.FindBestSettings(settings));
    EXPECT_TRUE(settings.windowed);
    EXPECT_EQ(settings.backBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(settings.displayMode.Width, 1024u);
    EXPECT_EQ(settings.displayMode.Format, D3DFMT_X8R8G8B8);

    // A desktop in a format no windowed combo has: nothing fits.
    direct3d.desktop.Format = D3DFMT_A2R10G10B10;
    EXPECT_FALSE(enumeration.FindBestSettings(settings));
}

// Once D32 is offered, the default search picks it over D24S8.
TEST_F(DeviceEnumerationTest, DepthChoices)
{
    FakeAdapter adapter = FakeDirect3D::TypicalAdapter();
    adapter.depthFormats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32};
    direct3d.adapters = {adapter};
    Enumerate();

    DeviceSettings settings;
    ASSERT_TRUE(enumeration.FindBestSettings(settings));
    EXPECT_EQ(settings.depthStencilFormat, D3DFMT_D32);

    settings = DeviceSettings{};
    settings.matchFlags = MatchDepthStencilFormat | MatchStrict;
    settings.depthStencilFormat = D3DFMT_D24X8;
    ASSERT_TRUE(enumeration.FindBestSettings(settings));
    EXPECT_EQ(settings.depthStencilFormat, D3DFMT_D24X8);

    // D24X4S4 is not among the combo's depth formats, so the strict request fails.
    settings = DeviceSettings{};
    settings.matchFlags = MatchDepthStencilFormat | MatchStrict;
    settings.depthStencilFormat = D3DFMT_D24X4S4;
    EXPECT_FALSE(enumeration.FindBestSettings(settings));

    // The same request without MatchStrict falls back to the default choice, D32, instead of
    // failing.
    settings.matchFlags = MatchDepthStencilFormat;
    ASSERT_TRUE(enumeration.FindBestSettings(settings));
    EXPECT_EQ(settings.depthStencilFormat, D3DFMT_D32);
}

TEST_F(DeviceEnumerationTest, DepthDefaultWalksFromWhereAnEarlierSearchStopped)
{
    direct3d.adapters = {FakeDirect3D::TypicalAdapter()};
    Enumerate();

    // Asking for D16 on the 32-bit combo finds it and leaves the combo's list there...
    DeviceSettings request;
    request.matchFlags = MatchDepthStencilFormat;
    request.depthStencilFormat = D3DFMT_D16;
    ASSERT_TRUE(enumeration.FindBestSettings(request));
    EXPECT_EQ(request.depthStencilFormat, D3DFMT_D16);

    // ...so the next default choice walks D16, D24X8 and stops at D24X8, where a
    // fresh enumeration would have started at D24S8.
    DeviceSettings next;
    ASSERT_TRUE(enumeration.FindBestSettings(next));
    EXPECT_EQ(next.depthStencilFormat, D3DFMT_D24X8);
}

// A quality above the type's range is clamped to the highest level, 1, when the request is not
// strict.
TEST_F(DeviceEnumerationTest, MultiSampleRequests)
{
    direct3d.adapters = {FakeDirect3D::TypicalAdapter()};
    Enumerate();

    DeviceSettings settings;
    settings.matchFlags = MatchMultiSample;
    settings.multiSampleType = D3DMULTISAMPLE_2_SAMPLES;
    settings.multiSampleQuality = 5;
    ASSERT_TRUE(enumeration.FindBestSettings(settings));
    EXPECT_EQ(settings.multiSampleType, D3DMULTISAMPLE_2_SAMPLES);
    EXPECT_EQ(settings.multiSampleQuality, 1u);  // two levels: quality 0 or 1

    // With MatchStrict an out-of-range quality fails rather than being clamped.
    settings.matchFlags = MatchMultiSample | MatchStrict;
    settings.multiSampleQuality = 2;
    EXPECT_FALSE(enumeration.FindBestSettings(settings));
    settings.multiSampleQuality = 1;
    EXPECT_TRUE(enumeration.FindBestSettings(settings));

    // An unlisted type passes unchanged: device creation decides.
    settings.matchFlags = MatchMultiSample | MatchStrict;
    settings.multiSampleType = D3DMULTISAMPLE_4_SAMPLES;
    settings.multiSampleQuality = 3;
    ASSERT_TRUE(enumeration.FindBestSettings(settings));
    EXPECT_EQ(settings.multiSampleType, D3DMULTISAMPLE_4_SAMPLES);
    EXPECT_EQ(settings.multiSampleQuality, 3u);

    // With no flags, the earlier 4-sample type and quality 3 left in settings are overwritten, not
    // kept as requests.
    settings.matchFlags = 0;
    ASSERT_TRUE(enumeration.FindBestSettings(settings));
    EXPECT_EQ(settings.multiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(settings.multiSampleQuality, 0u);
}

// Pure hardware processing is not offered here (the typical adapter has no pure-device bit), so
// only a non-strict request keeps it unchanged.
TEST_F(DeviceEnumerationTest, VertexProcessingAndPresentIntervalRequests)
{
    direct3d.adapters = {FakeDirect3D::TypicalAdapter()};
    Enumerate();

    DeviceSettings settings;
    settings.matchFlags = MatchVertexProcessing;
    settings.vertexProcessing = PureHardwareVertexProcessing;  // not offered: kept anyway
    ASSERT_TRUE(enumeration.FindBestSettings(settings));
    EXPECT_EQ(settings.vertexProcessing, PureHardwareVertexProcessing);
    settings.matchFlags = MatchVertexProcessing | MatchStrict;
    EXPECT_FALSE(enumeration.FindBestSettings(settings));
    settings.vertexProcessing = MixedVertexProcessing;
    ASSERT_TRUE(enumeration.FindBestSettings(settings));
    EXPECT_EQ(settings.vertexProcessing, MixedVertexProcessing);

    settings = DeviceSettings{};
    // The typical caps list no INTERVAL_TWO: a non-strict request for it falls back to IMMEDIATE,
    // and a strict one fails.
    settings.matchFlags = MatchPresentInterval;
    settings.presentInterval = D3DPRESENT_INTERVAL_ONE;
    ASSERT_TRUE(enumeration.FindBestSettings(settings));
    EXPECT_EQ(settings.presentInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_ONE));
    settings.presentInterval = D3DPRESENT_INTERVAL_TWO;
    ASSERT_TRUE(enumeration.FindBestSettings(settings));
    EXPECT_EQ(settings.presentInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE));
    settings.matchFlags = MatchPresentInterval | MatchStrict;
    settings.presentInterval = D3DPRESENT_INTERVAL_TWO;
    EXPECT_FALSE(enumeration.FindBestSettings(settings));
}

// The adapter keeps only reference and software devices, so a default search that considers only
// hardware devices finds nothing, while requesting REF by type succeeds.
TEST_F(DeviceEnumerationTest, OnlyHardwareDevicesUnlessTheTypeIsRequested)
{
    FakeAdapter adapter = FakeDirect3D::TypicalAdapter();
    adapter.devices.clear();
    adapter.devices[D3DDEVTYPE_REF] = FakeDirect3D::HardwareCaps();
    adapter.devices[D3DDEVTYPE_SW] = FakeDirect3D::HardwareCaps();
    direct3d.adapters = {adapter};
    Enumerate();

    DeviceSettings settings;
    EXPECT_FALSE(enumeration.FindBestSettings(settings));

    settings.matchFlags = MatchDeviceType;
    settings.deviceType = D3DDEVTYPE_REF;
    ASSERT_TRUE(enumeration.FindBestSettings(settings));
    EXPECT_EQ(settings.deviceType, D3DDEVTYPE_REF);
}

// Two identical adapters let the request choose either index; index 2 is past the last adapter, so
// the search fails.
TEST_F(DeviceEnumerationTest, AdapterRequest)
{
    direct3d.adapters = {FakeDirect3D::TypicalAdapter(), FakeDirect3D::TypicalAdapter()};
    Enumerate();
    EXPECT_EQ(enumeration.GetAdapters().Count(), 2);

    DeviceSettings settings;
    settings.matchFlags = MatchAdapter;
    settings.adapter = 1;
    ASSERT_TRUE(enumeration.FindBestSettings(settings));
    EXPECT_EQ(settings.adapter, 1u);
    settings.adapter = 0;
    ASSERT_TRUE(enumeration.FindBestSettings(settings));
    EXPECT_EQ(settings.adapter, 0u);
    settings.adapter = 2;
    EXPECT_FALSE(enumeration.FindBestSettings(settings));
}

// The searches Application::Create and the saver run, in their order, on one enumeration.
TEST_F(DeviceEnumerationTest, CreateThenSaverSearchSequence)
{
    direct3d.adapters = {FakeDirect3D::TypicalAdapter()};
    Enumerate();

    // One settings object is reused: the windowed search receives the fullscreen results, but with
    // matchFlags zero they are outputs only and are chosen again.
    DeviceSettings current;
    current.windowed = false;
    ASSERT_TRUE(enumeration.FindBestSettings(current));
    const DeviceSettings fullscreen = current;
    current.windowed = true;
    ASSERT_TRUE(enumeration.FindBestSettings(current));
    const DeviceSettings windowed = current;

    EXPECT_FALSE(fullscreen.windowed);
    EXPECT_EQ(fullscreen.backBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(fullscreen.displayMode.Width, 1024u);
    EXPECT_TRUE(windowed.windowed);
    EXPECT_EQ(windowed.backBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(windowed.depthStencilFormat, D3DFMT_D24S8);

    // The saver's desktop request with 2x multisampling, and its fallback.
    DeviceSettings request;
    request.matchFlags = MatchMultiSample;
    request.multiSampleType = D3DMULTISAMPLE_2_SAMPLES;
    // The copy is taken before the search writes into request, so the fallback starts from the
    // same inputs without the multisample flag.
    DeviceSettings fallback = request;
    // Clears only the multisample bit, so any other request flags would survive into the fallback.
    fallback.matchFlags &= ~static_cast<std::uint32_t>(MatchMultiSample);
    ASSERT_TRUE(enumeration.FindBestSettings(request));
    EXPECT_FALSE(request.windowed);
    EXPECT_EQ(request.displayMode.Width, 1024u);
    EXPECT_EQ(request.multiSampleType, D3DMULTISAMPLE_2_SAMPLES);
    // No quality was requested, so it stays 0, which is within the 2-sample type's range.
    EXPECT_EQ(request.multiSampleQuality, 0u);
    EXPECT_EQ(request.depthStencilFormat, D3DFMT_D24S8);
    ASSERT_TRUE(enumeration.FindBestSettings(fallback));
    EXPECT_EQ(fallback.multiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(fallback.depthStencilFormat, D3DFMT_D24S8);
}
