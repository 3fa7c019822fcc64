/*
 * Checks how LightSlots hands out device light indices as light sets are applied to the fake
 * device. Each test builds sets from the fixture's 110 point lights, applies them, and compares
 * the recorded SetLight, enable and disable calls with an expected sequence. Indices go out in
 * first-use order. A light that leaves keeps its index while it waits among the disabled, and once
 * every index is held, the longest-disabled light loses its index to a newcomer. A device reset or
 * a new device is expected to clear every slot.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "FakeRenderDevice.h"
#include "render/LightSlots.h"

namespace
{

using Calls = std::vector<FakeLightCall>;

// Builds the record the fake device logs when a light's record is sent to the given index; On and
// Off build the enable and disable records the same way.
FakeLightCall Set(DWORD index)
{
    return {FakeLightCall::Set, index};
}
FakeLightCall On(DWORD index)
{
    return {FakeLightCall::Enable, index};
}
FakeLightCall Off(DWORD index)
{
    return {FakeLightCall::Disable, index};
}

class LightSlotsTest : public FakeRenderDevice
{
protected:
    void SetUp() override
    {
        FakeRenderDevice::SetUp();
        // 110 lights leave room beyond the 101 indices (0 to 100) that the tests expect slots to
        // hand out.
        for (int i = 0; i < 110; ++i)
        {
            SharedPtr<Light> light(new PointLight);
            // Distinct ranges show whose record reached a device index: light i has range 10 + i,
            // so light 100 has 110.
            light->SetRange(10.0f + static_cast<float>(i));
            lights.push_back(light);
        }
    }

    // The set also carries an ambient colour, so applying it sets the ambient render state as
    // well.
    LightSet SetOf(std::initializer_list<int> members, Color ambient = Color::Default)
    {
        LightSet set;
        set.SetAmbient(ambient);
        for (int i : members)
            set.Add(lights[static_cast<std::size_t>(i)]);
        return set;
    }

    // Applies the set and returns the light calls it made.
    Calls Apply(const LightSet& set)
    {
        // Cleared first so the returned calls belong to this one Apply.
        device.lightCalls.clear();
        slots.Apply(set);
        return device.lightCalls;
    }

    // Walks count nodes from first, so the result follows the list's own order.
    std::vector<const Light*> Order(const LightSlots::LightOrder& order) const
    {
        std::vector<const Light*> members;
        const LightSlots::LightOrder::Node* entry = order.first;
        for (int i = 0; i < order.count; ++i, entry = entry->next)
            members.push_back(entry->key.Get());
        return members;
    }

    const Light* L(int i) const { return lights[static_cast<std::size_t>(i)].Get(); }

    std::vector<SharedPtr<Light>> lights;
    LightSlots slots;
};

}  // namespace

TEST_F(LightSlotsTest, IndicesGoInFirstUseOrderAndTheLongestDisabledIsTakenOver)
{
    for (int i = 0; i <= 100; ++i)
    {
        const DWORD index = static_cast<DWORD>(i);
        // The first apply only enables. Each later one disables the previous light before giving
        // index i to light i, so after 101 applies lights 0 to 99 wait disabled and light 100 is
        // on.
        ASSERT_EQ(Apply(SetOf({i})), i == 0 ? (Calls{Set(0), On(0)}) : (Calls{Off(index - 1), Set(index), On(index)}));
        EXPECT_EQ(L(i)->GetDeviceIndex(), i);
    }
    EXPECT_EQ(device.lights[100].Range, L(100)->GetRange());
    EXPECT_EQ(slots.Disabled().count, 100);
    // The disabled list puts the most recently disabled light first.
    EXPECT_EQ(Order(slots.Disabled()).front(), L(99));

    // Every index is held: a newcomer takes the index of the light disabled first.
    EXPECT_EQ(Apply(SetOf({101})), (Calls{Off(100), Set(0), On(0)}));
    EXPECT_EQ(L(101)->GetDeviceIndex(), 0);
    // The light whose index was taken drops out of both lists, so it holds no slot at all.
    EXPECT_FALSE(slots.Disabled().Contains(lights[0]));
    EXPECT_FALSE(slots.Enabled().Contains(lights[0]));

    // That light has no slot now: it comes back with a new index (the next-oldest one) and SetLight.
    EXPECT_EQ(Apply(SetOf({0})), (Calls{Off(0), Set(1), On(1)}));
    // Light 101 is disabled as it leaves, and light 1, now the oldest disabled light, gives up
    // index 1.
    EXPECT_EQ(L(0)->GetDeviceIndex(), 1);
    // Range 10 shows that light 0's own record, not light 1's, now sits at index 1.
    EXPECT_EQ(device.lights[1].Range, L(0)->GetRange());
}

TEST_F(LightSlotsTest, TheSameSetAgainMakesNoLightCall)
{
    const LightSet set = SetOf({0, 1}, Color(1.0f, 0.25f, 0.5f, 0.75f));
    EXPECT_EQ(Apply(set), (Calls{Set(0), On(0), Set(1), On(1)}));
    EXPECT_EQ(device.renderStates[D3DRS_AMBIENT], Color(1.0f, 0.25f, 0.5f, 0.75f).ToArgbPacked());
    const int calls = device.calls;
    EXPECT_EQ(Apply(set), Calls{});
    EXPECT_EQ(device.calls, calls);  // the ambient state was filtered by the state cache
    // The enabled list keeps the order in which the lights were added to the set.
    EXPECT_EQ(Order(slots.Enabled()), (std::vector<const Light*>{L(0), L(1)}));
    EXPECT_TRUE(L(0)->IsEnabled());
}

TEST_F(LightSlotsTest, ALeaverComesBackWithItsIndexAndNoSecondSetLight)
{
    EXPECT_EQ(Apply(SetOf({0, 1})), (Calls{Set(0), On(0), Set(1), On(1)}));
    // Light 1 leaves with one disable and keeps index 1 among the disabled.
    EXPECT_EQ(Apply(SetOf({0})), (Calls{Off(1)}));
    EXPECT_FALSE(L(1)->IsEnabled());
    EXPECT_EQ(L(1)->GetDeviceIndex(), 1);
    // Coming back needs only an enable, because the device still holds its record at index 1.
    EXPECT_EQ(Apply(SetOf({0, 1})), (Calls{On(1)}));
    EXPECT_TRUE(L(1)->IsEnabled());
    EXPECT_EQ(slots.Disabled().count, 0);

    // An empty set disables every enabled light.
    EXPECT_EQ(Apply(SetOf({})), (Calls{Off(0), Off(1)}));
    // Lights are disabled in enabled-list order, 0 then 1, so the most recent, light 1, heads the
    // disabled list.
    EXPECT_EQ(Order(slots.Disabled()), (std::vector<const Light*>{L(1), L(0)}));
    EXPECT_TRUE(device.enabledLights.empty());
}

TEST_F(LightSlotsTest, LeaversAreDisabledBeforeNewcomersAreEnabled)
{
    // Lights 0 to 4 take indices 0 to 4.
    Apply(SetOf({0, 1, 2, 3, 4}));
    // Five others: with leavers disabled first the device never holds more than eight.
    EXPECT_EQ(Apply(SetOf({5, 6, 7, 8, 9})), (Calls{Off(0), Off(1), Off(2), Off(3), Off(4), Set(5), On(5), Set(6),
                                                   On(6), Set(7), On(7), Set(8), On(8), Set(9), On(9)}));
    EXPECT_EQ(device.enabledLights, (std::set<DWORD>{5, 6, 7, 8, 9}));
    for (int i = 5; i < 10; ++i)
        EXPECT_TRUE(L(i)->IsEnabled()) << i;
    EXPECT_EQ(slots.Enabled().count, 5);
}

TEST_F(LightSlotsTest, ALightTheDeviceRefusesWaitsAmongTheDisabled)
{
    // The fake device refuses any enable past two lit lights, though it still logs the attempt, so
    // On(2) shows up below.
    device.maxEnabledLights = 2;
    EXPECT_EQ(Apply(SetOf({0, 1, 2})), (Calls{Set(0), On(0), Set(1), On(1), Set(2), On(2)}));
    EXPECT_EQ(Order(slots.Enabled()), (std::vector<const Light*>{L(0), L(1)}));
    // The refused light keeps index 2 but is listed among the disabled rather than the enabled.
    EXPECT_EQ(Order(slots.Disabled()), (std::vector<const Light*>{L(2)}));
    EXPECT_FALSE(L(2)->IsEnabled());
    EXPECT_EQ(L(2)->GetDeviceIndex(), 2);

    // Once room is made it is enabled with the index it holds.
    EXPECT_EQ(Apply(SetOf({2})), (Calls{Off(0), Off(1), On(2)}));
    EXPECT_TRUE(L(2)->IsEnabled());

    // Refused behind lights disabled earlier: it is the most recently disabled.
    EXPECT_EQ(Apply(SetOf({3, 4, 5})), (Calls{Off(2), Set(3), On(3), Set(4), On(4), Set(5), On(5)}));
    // Light 5, refused just now, sits ahead of 2, 1 and 0, which were disabled earlier.
    EXPECT_EQ(Order(slots.Disabled()), (std::vector<const Light*>{L(5), L(2), L(1), L(0)}));
    EXPECT_FALSE(L(5)->IsEnabled());
    EXPECT_EQ(device.enabledLights, (std::set<DWORD>{3, 4}));
}

TEST_F(LightSlotsTest, ALightWithNoIndexToTakeIsSkipped)
{
    // A cap this high stops the device from refusing, so only the supply of indices limits the
    // apply.
    device.maxEnabledLights = 1000;
    LightSet all;
    for (std::size_t i = 0; i < 102; ++i)
        all.Add(lights[i]);
    const Calls calls = Apply(all);
    // 202 calls are one SetLight and one enable for each of the 101 lights given indices 0 to 100;
    // light 101 makes no call.
    ASSERT_EQ(calls.size(), 202u);
    EXPECT_EQ(calls.back(), On(100));
    EXPECT_EQ(L(101)->GetDeviceIndex(), -1);
    EXPECT_FALSE(L(101)->IsEnabled());
    EXPECT_EQ(slots.Enabled().count, 101);
    EXPECT_FALSE(slots.Disabled().Contains(lights[101]));
}

TEST_F(LightSlotsTest, AResetOrANewDeviceForgetsEverySlot)
{
    // Before the reset, light 1 is enabled at index 1 and light 0 waits disabled at index 0.
    Apply(SetOf({0, 1}));
    Apply(SetOf({1}));
    ASSERT_NO_FATAL_FAILURE(ResetDevice());
    ASSERT_TRUE(device.lights.empty());
    for (int i : {0, 1})
    {
        EXPECT_EQ(L(i)->GetDeviceIndex(), -1);
        EXPECT_FALSE(L(i)->IsEnabled());
    }
    EXPECT_EQ(slots.Enabled().count + slots.Disabled().count, 0);
    // Every index is free again, and the light is sent anew.
    EXPECT_EQ(Apply(SetOf({1})), (Calls{Set(0), On(0)}));

    // Releasing and recreating the device through the application must clear the slots as a reset
    // does, so light 1 again starts at index 0.
    application.ReleaseDevice();
    ASSERT_TRUE(application.SetMode(true));
    EXPECT_EQ(Apply(SetOf({1})), (Calls{Set(0), On(0)}));
}
