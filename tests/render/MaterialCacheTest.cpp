// What a material apply sends to a device through the state cache, counted on a fake device.

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "FakeDirect3D.h"
#include "device/CurrentDevice.h"
#include "device/DeviceStateCache.h"
#include "render/DrawContext.h"
#include "render/MaterialSet.h"
#include "render/Texture.h"

namespace
{

// A device that tells the texture-transform calls apart from every other state call.
class CountingDevice : public FakeDevice
{
public:
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override
    {
        if (type == D3DTSS_TEXTURETRANSFORMFLAGS)
            ++textureTransformCalls;
        return FakeDevice::SetTextureStageState(stage, type, value);
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override
    {
        if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7)
            ++textureTransformCalls;
        return FakeDevice::SetTransform(state, matrix);
    }

    int textureTransformCalls = 0;
};

class MaterialCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = CurrentDevice;
        CurrentDevice = &device;
        DeviceStateCache::InvalidateAll();
    }
    void TearDown() override
    {
        CurrentDevice = previous;
        DeviceStateCache::InvalidateAll();
    }

    // Everything the mesh draw applies for one layer.
    void Apply(MaterialSet& set)
    {
        ASSERT_TRUE(set.ApplyRenderStates(0));
        ASSERT_TRUE(set.ApplyTransformsAndLighting(0));
        ASSERT_TRUE(set.ApplyTextureStages(0));
        ASSERT_TRUE(set.RestoreFog());
    }

    CountingDevice device;
    IDirect3DDevice9* previous = nullptr;
};

TEST_F(MaterialCacheTest, ARepeatedApplySendsOnlyTheTextureTransforms)
{
    // Textures without a Direct3D texture of their own are enough here: the
    // cache compares what is bound, not what it shows.
    Texture base, lightMap;
    DrawContext context;
    context.SetWorld(Matrix::Identity);
    context.view = Matrix::Identity;
    context.projection = Matrix::Identity;

    MaterialSet set;
    set.drawContext = &context;
    set.layerCount = 2;
    set.layers[0].maps[BaseMap].texture = &base;
    set.layers[0].lit = true;
    set.layers[0].alpha = 0.5f;
    set.layers[1].maps[BaseMap].texture = &lightMap;
    set.layers[1].blendOperation = "LightMap";
    set.CombineLayers();
    Matrix scroll = Matrix::Identity;
    scroll._31 = 0.25f;
    scroll.kind = Matrix::KindGeneral;
    set.layers[0].stages[1].transform = scroll;

    Apply(set);
    EXPECT_GT(device.calls, 30) << "the first apply sets everything";
    EXPECT_EQ(device.textureTransformCalls, 3) << "stage 0: flags; stage 1: flags and matrix";

    const int calls = device.calls;
    const int transformCalls = device.textureTransformCalls;
    Apply(set);
    EXPECT_EQ(device.calls - calls, 3);
    EXPECT_EQ(device.textureTransformCalls - transformCalls, 3);
    EXPECT_EQ(device.renderStateReads, 1) << "the texture factor is read once, then known";
}

}  // namespace
