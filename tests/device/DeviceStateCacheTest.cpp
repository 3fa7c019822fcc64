/*
 * Tests check that DeviceStateCache passes a state call to the current device only when the value
 * differs from the one it remembers, by counting the calls that reach FakeDevice. The fixture
 * points CurrentDevice at a fresh FakeDevice and empties the cache before and after each test, so
 * no remembered value carries over between tests. The cases cover forced sends, failed calls, a
 * missing device, reading defaults from the device, clearing only the texture tables, null
 * materials and bitwise matrix comparison.
 */
#include <gtest/gtest.h>

#include "FakeDirect3D.h"
#include "device/CurrentDevice.h"
#include "device/DeviceStateCache.h"
#include "foundation/Matrix.h"

namespace
{

class DeviceStateCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CurrentDevice = &device;
        // The cache is static, so it must be emptied here; otherwise a value remembered by an
        // earlier test would turn the first Set of this test into a hit and the call counts would
        // be off.
        DeviceStateCache::InvalidateAll();
    }
    void TearDown() override
    {
        CurrentDevice = nullptr;
        DeviceStateCache::InvalidateAll();
    }

    FakeDevice device;
};

}  // namespace

TEST_F(DeviceStateCacheTest, EqualValueIsSentOnceUntilInvalidated)
{
    EXPECT_TRUE(DeviceStateCache::SetRenderState(D3DRS_ZENABLE, 1));
    EXPECT_TRUE(DeviceStateCache::SetRenderState(D3DRS_ZENABLE, 1));
    // The second equal value is a hit, so only one call reaches the device. The differing 0 that
    // follows is sent, giving 2.
    EXPECT_EQ(device.calls, 1);
    EXPECT_TRUE(DeviceStateCache::SetRenderState(D3DRS_ZENABLE, 0));
    EXPECT_EQ(device.calls, 2);

    DeviceStateCache::InvalidateAll();
    // After InvalidateAll the cache knows nothing, so the same 0 is sent again and the count
    // reaches 3.
    EXPECT_TRUE(DeviceStateCache::SetRenderState(D3DRS_ZENABLE, 0));
    EXPECT_EQ(device.calls, 3);
}

TEST_F(DeviceStateCacheTest, ForceAlwaysSends)
{
    DeviceStateCache::SetRenderState(D3DRS_LIGHTING, 0);
    // Force sends even though the cache already holds 0, so two calls arrive.
    EXPECT_TRUE(DeviceStateCache::ForceRenderState(D3DRS_LIGHTING, 0));
    EXPECT_EQ(device.calls, 2);
    DeviceStateCache::SetRenderState(D3DRS_LIGHTING, 0);
    // After the force, 0 is still the remembered value, so a plain Set of 0 remains a hit.
    EXPECT_EQ(device.calls, 2);
}

TEST_F(DeviceStateCacheTest, FailedCallIsStillCached)
{
    device.callResult = D3DERR_INVALIDCALL;
    EXPECT_FALSE(DeviceStateCache::SetRenderState(D3DRS_FOGENABLE, 1));
    // The cache records what was asked: the same value is now a hit.
    EXPECT_TRUE(DeviceStateCache::SetRenderState(D3DRS_FOGENABLE, 1));
    EXPECT_EQ(device.calls, 1);
    // Sampler states follow the same rule: the failed call returns false, and the repeat is a hit,
    // for a total of 2.
    EXPECT_FALSE(DeviceStateCache::SetSamplerState(0, D3DSAMP_MINFILTER, 2));
    EXPECT_TRUE(DeviceStateCache::SetSamplerState(0, D3DSAMP_MINFILTER, 2));
    EXPECT_EQ(device.calls, 2);
}

TEST_F(DeviceStateCacheTest, NoDeviceRefusesAndLeavesTheTablesAlone)
{
    CurrentDevice = nullptr;
    D3DMATERIAL9 material{};
    Matrix identity;
    // With no device, every call returns false before touching the device or its tables.
    EXPECT_FALSE(DeviceStateCache::SetRenderState(D3DRS_ZENABLE, 1));
    EXPECT_FALSE(DeviceStateCache::ForceRenderState(D3DRS_ZENABLE, 1));
    EXPECT_FALSE(DeviceStateCache::SetTexture(0, nullptr));
    EXPECT_FALSE(DeviceStateCache::SetMaterial(&material));
    EXPECT_FALSE(DeviceStateCache::SetTransform(D3DTS_VIEW, &identity));
    DWORD value = 0;
    EXPECT_FALSE(DeviceStateCache::GetRenderState(D3DRS_ZENABLE, value));

    CurrentDevice = &device;
    EXPECT_TRUE(DeviceStateCache::SetRenderState(D3DRS_ZENABLE, 1));
    // The ZENABLE 1 requested while no device was set was not remembered, so the same value is
    // sent once the device is back.
    EXPECT_EQ(device.calls, 1);
    // A null matrix is refused even when a device is present.
    EXPECT_FALSE(DeviceStateCache::SetTransform(D3DTS_VIEW, nullptr));
}

TEST_F(DeviceStateCacheTest, GetRenderStateReadsTheDeviceDefaultOnce)
{
    // This seeds the fake's table, so the device read in GetRenderState returns CCW.
    device.renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
    DWORD value = 0;
    ASSERT_TRUE(DeviceStateCache::GetRenderState(D3DRS_CULLMODE, value));
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CCW));
    ASSERT_TRUE(DeviceStateCache::GetRenderState(D3DRS_CULLMODE, value));
    // The second Get is answered from the cache, so the device was read only once.
    EXPECT_EQ(device.renderStateReads, 1);

    // What was read is now remembered: setting the same value is a hit.
    EXPECT_TRUE(DeviceStateCache::SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW));
    EXPECT_EQ(device.calls, 0);

    device.callResult = D3DERR_INVALIDCALL;
    EXPECT_FALSE(DeviceStateCache::GetRenderState(D3DRS_ALPHAREF, value));
    device.callResult = S_OK;
    ASSERT_TRUE(DeviceStateCache::GetRenderState(D3DRS_ALPHAREF, value));
    // The count is 1 from CULLMODE, 1 from the failed ALPHAREF read, and 1 from the retry that had
    // to go back to the device.
    EXPECT_EQ(device.renderStateReads, 3);  // a failed read left the entry unknown
}

TEST_F(DeviceStateCacheTest, InvalidateTextureStatesKeepsRenderStates)
{
    auto* texture = reinterpret_cast<IDirect3DBaseTexture9*>(&device);  // compared by address only
    DeviceStateCache::SetRenderState(D3DRS_ZENABLE, 1);
    DeviceStateCache::SetTexture(0, texture);
    DeviceStateCache::SetSamplerState(1, D3DSAMP_ADDRESSU, 3);
    DeviceStateCache::SetTextureStageState(2, D3DTSS_COLOROP, 4);
    EXPECT_EQ(device.calls, 4);

    // Only texture, sampler and texture-stage entries are forgotten. ZENABLE stays a hit (still 4
    // calls), the other three are sent again (7), and their repeats are hits once more.
    DeviceStateCache::InvalidateTextureStates();
    DeviceStateCache::SetRenderState(D3DRS_ZENABLE, 1);
    EXPECT_EQ(device.calls, 4);
    DeviceStateCache::SetTexture(0, texture);
    DeviceStateCache::SetSamplerState(1, D3DSAMP_ADDRESSU, 3);
    DeviceStateCache::SetTextureStageState(2, D3DTSS_COLOROP, 4);
    EXPECT_EQ(device.calls, 7);
    DeviceStateCache::SetTextureStageState(2, D3DTSS_COLOROP, 4);
    DeviceStateCache::SetTexture(0, texture);
    EXPECT_EQ(device.calls, 7);
}

TEST_F(DeviceStateCacheTest, NullMaterialAlwaysReachesTheDevice)
{
    EXPECT_TRUE(DeviceStateCache::SetMaterial(nullptr));
    EXPECT_TRUE(DeviceStateCache::SetMaterial(nullptr));
    // A null material is never a hit: each of the two calls reaches the device, and the device
    // receives the null pointer itself.
    EXPECT_EQ(device.calls, 2);
    EXPECT_EQ(device.materialPointers.back(), nullptr);

    // The null material was remembered as all zero: a zero material is a hit.
    const D3DMATERIAL9 zero{};
    EXPECT_TRUE(DeviceStateCache::SetMaterial(&zero));
    EXPECT_EQ(device.calls, 2);

    D3DMATERIAL9 shiny{};
    shiny.Power = 16.0f;
    device.callResult = D3DERR_INVALIDCALL;
    EXPECT_TRUE(DeviceStateCache::SetMaterial(&shiny));  // true whatever the device says
    // The device gets the caller's own pointer, not a pointer to a copy held by the cache.
    EXPECT_EQ(device.materialPointers.back(), &shiny);
    EXPECT_TRUE(DeviceStateCache::SetMaterial(&shiny));
    // The failed send was still remembered, so the repeat is a hit and the count stays at 3.
    EXPECT_EQ(device.calls, 3);
}

TEST_F(DeviceStateCacheTest, TransformsCompareBitwise)
{
    Matrix world;
    world.ElementAt(0, 0) = 1.0f;
    // The Set*Transform helpers return 0 on success and 1 on failure, whether the device refused
    // the call or no device was set, as the last two checks show.
    EXPECT_EQ(SetWorldTransform(world), 0);
    EXPECT_EQ(SetWorldTransform(world), 0);
    EXPECT_EQ(device.calls, 1);

    world.ElementAt(3, 0) = 0.0f;
    world.ElementAt(3, 1) = -0.0f;  // numerically equal, bitwise different: sent again
    EXPECT_EQ(SetWorldTransform(world), 0);
    EXPECT_EQ(device.calls, 2);

    // World, view and projection are separate entries.
    EXPECT_EQ(SetViewTransform(world), 0);
    EXPECT_EQ(SetProjectionTransform(world), 0);
    EXPECT_EQ(device.calls, 4);

    device.callResult = D3DERR_INVALIDCALL;
    world.ElementAt(0, 0) = 2.0f;
    EXPECT_EQ(SetProjectionTransform(world), 1);
    CurrentDevice = nullptr;
    EXPECT_EQ(SetViewTransform(world), 1);
}
