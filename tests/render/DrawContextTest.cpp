/*
 * Checks that a DrawContext starts with no lights and no valid matrices, and that it copies a
 * camera's matrices and eye. It also checks that the context combines those matrices with the
 * world set on it, and that it rebuilds its cached inverse world whenever the world changes,
 * separately for each copy. RenderStats tests follow: Add sums into the current table only while
 * stats are enabled. The global instance's starting state can be checked only by the process's
 * first test.
 */
#include <gtest/gtest.h>

#include "FreshProcess.h"
#include "render/DrawContext.h"
#include "render/RenderStats.h"

namespace
{

// Row-vector layout: the offset goes in row 3, and kind is marked as a translation.
Matrix Translation(float x, float y, float z)
{
    Matrix m = Matrix::Identity;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    m.kind = Matrix::KindTranslation;
    return m;
}

void ExpectNearIdentity(const Matrix& m)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(m.m[row][column], row == column ? 1.0f : 0.0f, 1e-5f) << row << ", " << column;
}

}  // namespace

TEST(DrawContextTest, NewContextHasNoLightsAndInvalidMatrices)
{
    // Every matrix starts with kind and valid at 0, so none reads as computed before it is set.
    const DrawContext context;
    EXPECT_EQ(context.effectOverride, nullptr);
    EXPECT_EQ(context.flags, 0u);
    EXPECT_EQ(context.time, 0);
    EXPECT_EQ(context.lights.Count(), 0);
    EXPECT_TRUE(context.lights.GetAmbient().Equals(Color::Default));
    for (const Matrix* m : {&context.GetWorld(), &context.view, &context.projection, &context.viewProjection})
    {
        EXPECT_EQ(m->kind, 0);
        EXPECT_EQ(m->valid, 0);
    }
}

TEST(DrawContextTest, TakesTheCamerasMatricesAndCombinesThemWithTheWorld)
{
    Camera camera;
    camera.SetView(Vector3(1.0f, 2.0f, -5.0f), Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 1.0f, 0.0f));
    DrawContext context;
    // SetCamera reads the camera through its getters, which leaves the camera clean.
    context.SetCamera(camera);
    EXPECT_FALSE(camera.IsDirty());
    EXPECT_EQ(context.view, camera.GetViewMatrix());
    EXPECT_EQ(context.projection, camera.GetProjectionMatrix());
    EXPECT_EQ(context.viewProjection, camera.GetViewProjectionMatrix());
    EXPECT_EQ(context.eye, Vector3(1.0f, 2.0f, -5.0f));

    // An identity world gives the view itself, kind included.
    context.view.kind = Matrix::KindTranslation;
    context.SetWorld(Matrix::Identity);
    const Matrix worldView = context.GetWorldView();
    // The casts compare only the sixteen numbers, not kind or valid.
    EXPECT_EQ(static_cast<const D3DXMATRIX&>(worldView), static_cast<const D3DXMATRIX&>(context.view));
    EXPECT_EQ(worldView.kind, Matrix::KindTranslation);
    EXPECT_EQ(worldView.valid, 1);

    context.SetWorld(Translation(0.0f, 0.0f, 3.0f));
    // World first, then view-projection: the order for row vectors.
    const Matrix expected = Matrix::Multiply(Translation(0.0f, 0.0f, 3.0f), camera.GetViewProjectionMatrix());
    const Matrix worldViewProjection = context.GetWorldViewProjection();
    EXPECT_EQ(static_cast<const D3DXMATRIX&>(worldViewProjection), static_cast<const D3DXMATRIX&>(expected));
    EXPECT_EQ(worldViewProjection.valid, 1);
}

TEST(DrawContextTest, InverseWorldIsComputedOnUseAndFollowsTheWorld)
{
    DrawContext context;
    context.SetWorld(Translation(1.0f, 2.0f, 3.0f));
    const Matrix& inverse = context.GetInverseWorld();
    EXPECT_EQ(inverse.valid, 1);
    // Undoing translation (1, 2, 3) moves x by -1.
    EXPECT_NEAR(inverse.m[3][0], -1.0f, 1e-6f);
    ExpectNearIdentity(Matrix::Multiply(context.GetWorld(), inverse));

    context.SetWorld(Translation(0.0f, -4.0f, 0.0f));
    // The new world must replace the old inverse: translation (0, -4, 0) inverts to +4.
    EXPECT_NEAR(context.GetInverseWorld().m[3][1], 4.0f, 1e-6f);

    // A copied context carries its own cache.
    DrawContext copy = context;
    copy.SetWorld(Translation(5.0f, 0.0f, 0.0f));
    EXPECT_NEAR(copy.GetInverseWorld().m[3][0], -5.0f, 1e-6f);
    // The original keeps its (0, -4, 0) world, so its inverse has no x offset.
    EXPECT_NEAR(context.GetInverseWorld().m[3][0], 0.0f, 1e-6f);
}

TEST(RenderStatsTest, CountersAddUpInTheCurrentTableWhileEnabled)
{
    RenderStats stats;
    // A new instance starts enabled on table 0, with no entry for a counter never added.
    EXPECT_TRUE(stats.IsEnabled());
    EXPECT_EQ(stats.GetCurrentIndex(), 0);
    std::int32_t triangles = -1;
    EXPECT_FALSE(stats.Current().GetChildValue(StatTriangles, triangles));

    stats.Add(StatTriangles, 12);
    // StatTriangles is stored under the child name TRIS, so looking up that string finds the same
    // entry.
    ASSERT_TRUE(stats.Current().GetChildValue(String("TRIS"), triangles));
    EXPECT_EQ(triangles, 12);
    // Add sums into the existing entry: 12 + 30 = 42.
    stats.Add(StatTriangles, 30);
    stats.Current().GetChildValue(StatTriangles, triangles);
    EXPECT_EQ(triangles, 42);

    // Cleared as the application does each frame: the first draw stores its own count.
    stats.Current().Clear();
    EXPECT_FALSE(stats.Current().GetChildValue(StatTriangles, triangles));
    stats.Add(StatTriangles, 7);
    stats.Current().GetChildValue(StatTriangles, triangles);
    EXPECT_EQ(triangles, 7);

    stats.SetEnabled(false);
    // While disabled, Add changes nothing, so the count stays 7.
    stats.Add(StatTriangles, 100);
    stats.Current().GetChildValue(StatTriangles, triangles);
    EXPECT_EQ(triangles, 7);

    // Other tables are left alone.
    stats.Table(RenderStats::kLoadTimeTable).SetChildValue(StatEffectLoadTime, 250);
    stats.Current().Clear();
    std::int32_t loadTime = 0;
    // Clearing the current table left the load-time table's entry in place.
    EXPECT_TRUE(stats.Table(RenderStats::kLoadTimeTable).GetChildValue(StatEffectLoadTime, loadTime));
}

TEST(RenderStatsTest, TheProgramsTableRecordsFromTheStartIntoTableZero)
{
    // The draw path adds to the global's current table and the overlay reads table 0: they
    // meet only while the global starts enabled with table 0 current. How it starts shows only
    // before any other test of the process could have switched it.
    if (!fresh_process::FirstTestOfTheProcess())
        GTEST_SKIP() << fresh_process::SkipReason("the global statistics as the process starts them");
    RenderStats& global = RenderStats::Instance();
    EXPECT_TRUE(global.IsEnabled());
    EXPECT_EQ(global.GetCurrentIndex(), 0);
    // Cleared before and after, so leftover counts neither pass the check nor leak into later
    // tests.
    global.Table(0).Clear();
    global.Add(StatNodes, 3);
    std::int32_t nodes = 0;
    EXPECT_TRUE(global.Table(0).GetChildValue(StatNodes, nodes));
    EXPECT_EQ(nodes, 3);
    // Add wrote only to the current table, table 0.
    EXPECT_EQ(global.Table(RenderStats::kLoadTimeTable).FindChild(StatNodes), nullptr);
    global.Table(0).Clear();
}
