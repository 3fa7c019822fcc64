// The village tool's light bake on a small fixture: a lamp beside a closed hut on open snow.

#include <gtest/gtest.h>

#include "ChartPacker.h"
#include "GeometryBuilder.h"
#include "LightBaker.h"
#include "ParallelFor.h"

namespace varnholm::media
{
namespace
{

constexpr int kPage = 256;

// Open ground, a closed hut (walls, roof and, inside, a floor) and a lamp to the hut's east.
VillageModel Fixture()
{
    VillageModel model;
    Part& ground = model.PartFor("Ground", "snow.jpg");
    Patch field;
    const std::vector<Vec3> corners = {{-100, 0, -100}, {100, 0, -100}, {100, 0, 100}, {-100, 0, 100}};
    AddPlanarPolygon(field, corners, Vec3(0, 1, 0), GroundTexture(90), ChartFor(corners[0], Vec3(0, 1, 0)));
    ground.patches.push_back(field);

    Part& hut = model.PartFor("Hut", "plaster.jpg");
    const std::vector<Vec2> footprint = Rectangle(Vec2(0, 0), Vec2(20, 20), 0);
    Patch walls, roof, floor;
    AddPrismSides(walls, footprint, 0, 30, 64, 64);
    AddFlatCap(roof, footprint, 30, true, 64);
    AddFlatCap(floor, Rectangle(Vec2(0, 0), Vec2(19, 19), 0), 0.5f, true, 64);
    hut.patches = {walls, roof, floor};

    BakeLight lamp;
    lamp.kind = BakeLight::Kind::Lamp;
    lamp.position = Vec3(45, 25, 0);
    lamp.color = Vec3(1.5f, 1.1f, 0.6f);
    lamp.radius = 130;
    model.lights.push_back(lamp);
    return model;
}

BakeSettings Settings()
{
    BakeSettings settings;
    settings.sky = Vec3(0.23f, 0.27f, 0.4f);
    settings.bounce = Vec3(0.07f, 0.08f, 0.1f);
    settings.moonDirection = Normalize(Vec3(0.45f, 0.53f, -0.72f));
    settings.moon = Vec3(0.4f, 0.44f, 0.52f);
    settings.seed = 7;
    return settings;
}

struct Baked
{
    VillageModel model;
    PackedCharts charts;
    std::vector<Bitmap> pages;
};

Baked Bake(int threads)
{
    Baked baked;
    baked.model = Fixture();
    PackSettings pack;
    pack.pageSize = kPage;
    pack.density = 0.5f;
    baked.charts = PackCharts(baked.model, pack);
    const RayTracer occluders = BuildOccluders(baked.model);
    SetWorkerThreads(threads);
    baked.pages = BakeLightMaps(baked.model, baked.charts, occluders, Settings(), kPage, pack.padding);
    SetWorkerThreads(0);
    return baked;
}

// The mean red level of the texels of one patch's chart.
float MeanRed(const Baked& baked, const std::string& group, size_t patch)
{
    for (const ChartPlacement& chart : baked.charts.charts)
    {
        if (baked.model.parts[chart.part].group != group || chart.patch != patch)
            continue;
        float sum = 0;
        for (int y = chart.y + 3; y < chart.y + chart.height - 3; ++y)
            for (int x = chart.x + 3; x < chart.x + chart.width - 3; ++x)
                sum += baked.pages[size_t(chart.page)].At(x, y)[0];
        return sum / float((chart.width - 6) * (chart.height - 6));
    }
    return -1;
}

TEST(LightBakeTest, SameBytesOnOneThreadAndOnFour)
{
    const Baked one = Bake(1);
    const Baked four = Bake(4);
    ASSERT_EQ(one.pages.size(), four.pages.size());
    for (size_t p = 0; p < one.pages.size(); ++p)
        EXPECT_EQ(one.pages[p].pixels, four.pages[p].pixels) << "page " << p;
}

TEST(LightBakeTest, EveryChartIsBakedAndLightDoesNotLeakThroughWalls)
{
    const Baked baked = Bake(2);
    ASSERT_EQ(baked.pages.size(), 1u);
    for (const ChartPlacement& chart : baked.charts.charts)
        for (int y = chart.y; y < chart.y + chart.height; ++y)
            for (int x = chart.x; x < chart.x + chart.width; ++x)
            {
                const uint8_t* texel = baked.pages[0].At(x, y);
                ASSERT_GT(texel[0] + texel[1] + texel[2], 0) << "unbaked texel " << x << "," << y;
            }
    // The floor inside the closed hut sees neither the lamp, the moon nor the sky.
    const float inside = MeanRed(baked, "Hut", 2);
    const float roof = MeanRed(baked, "Hut", 1);
    ASSERT_GE(inside, 0);
    EXPECT_LT(inside, 20);
    EXPECT_GT(roof, inside * 3);
    // The lamp warms the ground near it: its light is warmer than the sky's.
    // The ground's texel under the lamp, through the ground quad's (affine) chart mapping.
    const Patch& field = baked.model.parts[0].patches[0];
    auto uv = [&](int corner) { return Vec2(field.vertices[size_t(corner)].lightUv[0], field.vertices[size_t(corner)].lightUv[1]); };
    const float across = (45.0f + 100) / 200, along = (0.0f + 100) / 200;
    const Vec2 lampUv = uv(0) + (uv(1) - uv(0)) * across + (uv(3) - uv(0)) * along;
    const uint8_t* under = baked.pages[0].At(int(lampUv.x * kPage), int(lampUv.y * kPage));
    EXPECT_GT(under[0], under[2]);
    EXPECT_GT(under[0], 100);
}

}  // namespace
}  // namespace varnholm::media
