// The render queue's order of drawing against recording renderables on the
// scripted device: distance lists, occlusion-tested items ahead of what they
// overlap, transparent items by "AlphaOrder", buckets of a pass without
// occlusion tests, and what Clear keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "FakeEffectMaterial.h"
#include "RecordingMesh.h"
#include "scene/OcclusionProxyCube.h"
#include "scene/RenderItem.h"
#include "scene/RenderQueue.h"

namespace
{

// Each test draws on the scripted device with its fake clock. Every renderable appends to the
// inherited draws log, so the expected drawing order can be read back through DrawnNames.
class RenderQueueTest : public ScriptedSceneTest
{
protected:
    // A queued draw of a recording mesh with a box of the given size at centre,
    // seen from the origin.
    RenderItem* Item(const char* name, Vector3 centre, float size, MaterialSet* material = nullptr)
    {
        // Each item gets its own recording mesh, kept alive by the meshes vector. The mesh's
        // object box is not used here; the queue works from context.worldBox.
        meshes.push_back(std::make_unique<RecordingMesh>(name, draws, UnitBox()));
        auto* item = new RenderItem;
        item->renderable = meshes.back().get();
        item->material = material != nullptr ? material : &opaque;
        // Distances are measured from the origin, so items at z 5 and z -5 are equally far away.
        item->context.worldBox = AxisBox{centre, Vector3(size, size, size)};
        return item;
    }
    // The same, drawn inside the query of a node of its own.
    RenderItem* QueriedItem(const char* name, Vector3 centre, float size)
    {
        RenderItem* item = Item(name, centre, size);
        // The node comes from the nodes vector, so it lives as long as the fixture. Setting
        // occlusion makes the queue draw the item inside that node's query.
        nodes.push_back(std::make_unique<SceneNode>());
        item->node = nodes.back().get();
        item->occlusion = true;
        return item;
    }

    MaterialSet opaque;
    // Vertex alpha on the first layer is what puts an item into the transparent list in these
    // tests.
    MaterialSet transparent = TransparentSet();
    std::vector<std::unique_ptr<RecordingMesh>> meshes;
    std::vector<std::unique_ptr<SceneNode>> nodes;
    // Built with no traversal context; the tests enqueue their items directly.
    RenderQueue queue{nullptr};

private:
    static MaterialSet TransparentSet()
    {
        MaterialSet set;
        set.layers[0].vertexAlpha = true;
        return set;
    }
};

}  // namespace

// The distances are near 2, behind 5, front 5 and far 20. Nearest first, with the later of the two
// items at 5 drawn first, gives near, behind, front, far.
TEST_F(RenderQueueTest, OpaqueItemsGoNearestFirstAndTheLastQueuedOfOneDistanceFirst)
{
    queue.Enqueue(Item("far", Vector3(0, 0, 20), 1));
    queue.Enqueue(Item("front", Vector3(0, 0, 5), 1));
    queue.Enqueue(Item("behind", Vector3(0, 0, -5), 1));  // the same distance as "front"
    queue.Enqueue(Item("near", Vector3(0, 2, 0), 1));
    EXPECT_EQ(queue.OpaqueCount(), 4);
    EXPECT_TRUE(queue.DrawWithOcclusion().Succeeded());
    EXPECT_EQ(DrawnNames(), (std::vector<std::string>{"near", "behind", "front", "far"}));
    // Every draw pointed the set at its item's context, and the set points at nothing now.
    EXPECT_NE(draws[0].context, draws[1].context);
    EXPECT_EQ(opaque.drawContext, nullptr);
}

// By distance the order would be A 5, B 6, covers 7, apart about 28.3 and overlaps about 29.0.
// "covers both" is queried and overlaps both A and B, so it moves ahead of them. "overlaps apart"
// is queried and overlaps "apart", so it moves ahead of that one.
TEST_F(RenderQueueTest, QueriedItemGoesAheadOfTheOverlappingRunBeforeIt)
{
    queue.Enqueue(Item("A", Vector3(0, 0, 5), 2));
    queue.Enqueue(Item("B", Vector3(0, 0, 6), 2));
    queue.Enqueue(QueriedItem("covers both", Vector3(0, 0, 7), 4));
    queue.Enqueue(QueriedItem("apart", Vector3(20, 0, 20), 1));
    queue.Enqueue(QueriedItem("overlaps apart", Vector3(20, 0, 21), 2));
    queue.DrawWithOcclusion();
    EXPECT_EQ(DrawnNames(),
              (std::vector<std::string>{"covers both", "A", "B", "overlaps apart", "apart"}));
    // One query per queried item, each issued once with begin and then end.
    ASSERT_EQ(device.queries.size(), 3u);
    for (const FakeQuery* query : device.queries)
        EXPECT_EQ(query->issued, (std::vector<DWORD>{D3DISSUE_BEGIN, D3DISSUE_END}));
}

TEST_F(RenderQueueTest, TransparentItemsGoBackToFrontUnlessASmallerAlphaOrderOverlaps)
{
    struct Row
    {
        const char* what;
        int farValue, nearValue;
        Vector3 nearCentre;  // nearer than the far item, overlapping it or not
        std::vector<std::string> order;
    };
    // Far is at z 40 with size 8. A near item at z 36 overlaps it, one at z 20 does not. Near goes
    // first only when its userValue is smaller and the two boxes overlap.
    const Row rows[] = {
        {"smaller order, overlapping", 5, 1, Vector3(0, 0, 36), {"near", "far"}},
        {"equal orders", 3, 3, Vector3(0, 0, 36), {"far", "near"}},
        {"larger order", 1, 5, Vector3(0, 0, 36), {"far", "near"}},
        {"smaller order, apart", 5, 1, Vector3(0, 0, 20), {"far", "near"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        draws.clear();
        // A fresh queue for each row, so that no items from earlier rows are carried over.
        RenderQueue local(nullptr);
        RenderItem* far = Item("far", Vector3(0, 0, 40), 8, &transparent);
        far->userValue = row.farValue;
        RenderItem* near = Item("near", row.nearCentre, 8, &transparent);
        near->userValue = row.nearValue;
        // Near is queued before far, so back-to-front order is not the order of queuing.
        local.Enqueue(near);
        local.Enqueue(far);
        EXPECT_EQ(local.TransparentCount(), 2);
        local.DrawWithOcclusion();
        EXPECT_EQ(DrawnNames(), row.order);
    }
}

TEST_F(RenderQueueTest, OpaqueItemsComeBeforeTransparentOnes)
{
    queue.Enqueue(Item("glass", Vector3(0, 0, 2), 1, &transparent));
    // The wall is drawn first although it is farther than the glass.
    queue.Enqueue(Item("wall", Vector3(0, 0, 9), 1));
    queue.DrawWithOcclusion();
    EXPECT_EQ(DrawnNames(), (std::vector<std::string>{"wall", "glass"}));
}

TEST_F(RenderQueueTest, PassWithoutOcclusionTestsBucketsByEffectThenTextureNewestFirst)
{
    FakeEffectMaterial first;
    FakeEffectMaterial second;
    // RecordingMesh::Draw never reads these textures.
    auto* textureA = reinterpret_cast<Texture*>(0x1000);
    auto* textureB = reinterpret_cast<Texture*>(0x2000);
    MaterialSet withFirst;
    withFirst.layers[0].effect = &first;
    MaterialSet withSecond;
    withSecond.layers[0].effect = &second;
    MaterialSet onA;
    onA.layers[0].maps[BaseMap].texture = textureA;
    MaterialSet onB;
    onB.layers[0].maps[BaseMap].texture = textureB;

    const auto bucketed = [&](const char* name, MaterialSet& material, EffectMaterial* override = nullptr)
    {
        RenderItem* item = Item(name, Vector3(0, 0, 5), 1, &material);
        // Flag 0x40 sends these items to buckets instead of the distance lists.
        item->context.flags = 0x40;
        item->context.effectOverride = override;
        queue.Enqueue(item);
    };
    bucketed("first 1", withFirst);
    bucketed("A 1", onA);
    bucketed("second 1", withSecond);
    bucketed("first 2", withFirst);
    bucketed("B 1", onB);
    // The override places this A-textured item in the bucket of the second effect.
    bucketed("A overridden by second", onA, &second);
    bucketed("plain", opaque);  // no effect, no texture: the null texture's bucket
    bucketed("A 2", onA);
    EXPECT_EQ(queue.BucketedCount(), 8);
    EXPECT_EQ(queue.OpaqueCount(), 0);

    queue.DrawWithOcclusion();
    // Effect buckets come first, second's before first's, each with its newest item first. Then
    // come the texture buckets, in the order null, A, B, again newest first within each.
    EXPECT_EQ(DrawnNames(), (std::vector<std::string>{"A overridden by second", "second 1", "first 2", "first 1",
                                                     "plain", "A 2", "A 1", "B 1"}));
    // Buckets drop the occlusion queries altogether.
    EXPECT_EQ(device.queriesMade, 0);
}

TEST_F(RenderQueueTest, ClearKeepsOnlyTheBucketsForTheNextDraw)
{
    RenderItem* bucketed = Item("bucketed", Vector3(0, 0, 5), 1);
    bucketed->context.flags = 0x40;
    queue.Enqueue(bucketed);
    queue.Enqueue(Item("opaque", Vector3(0, 0, 5), 1));
    queue.Enqueue(Item("glass", Vector3(0, 0, 5), 1, &transparent));
    queue.DrawWithOcclusion();
    EXPECT_EQ(draws.size(), 3u);

    // Clear empties the opaque and transparent lists, but the bucketed item is drawn again on the
    // next pass.
    queue.Clear();
    EXPECT_EQ(queue.OpaqueCount() + queue.TransparentCount(), 0);
    draws.clear();
    queue.DrawWithOcclusion();
    EXPECT_EQ(DrawnNames(), (std::vector<std::string>{"bucketed"}));
}

TEST_F(RenderQueueTest, FailedDrawFailsThePassButTheOthersAreDrawn)
{
    RenderItem* failing = Item("failing", Vector3(0, 0, 1), 1);
    static_cast<RecordingMesh*>(failing->renderable)->result = StatusFail;
    queue.Enqueue(failing);
    queue.Enqueue(Item("next", Vector3(0, 0, 9), 1));
    // One failed draw fails the whole pass, yet the items after it are still drawn.
    EXPECT_TRUE(queue.DrawWithOcclusion().Failed());
    EXPECT_EQ(DrawnNames(), (std::vector<std::string>{"failing", "next"}));
}

TEST_F(RenderQueueTest, ProxyThatCannotBeDrawnIssuesNoQuery)
{
    // Every buffer creation fails, so a queried item with no renderable or material cannot be
    // drawn. The pass then fails and no query is created.
    device.bufferResults.assign(8, E_OUTOFMEMORY);
    RenderItem* proxy = QueriedItem("proxy", Vector3(0, 0, 5), 1);
    proxy->renderable = nullptr;
    proxy->material = nullptr;
    queue.Enqueue(proxy);
    EXPECT_TRUE(queue.DrawWithOcclusion().Failed());
    EXPECT_EQ(device.queriesMade, 0);
}

TEST(OcclusionProxyCubeShape, TwelveTrianglesWoundClockwiseFromOutside)
{
    const Vector3* corners = OcclusionProxyCube::kCorners;
    // Thirty-six corners, three per triangle. A positive dot product between the normal and the
    // centroid means the normal points away from the cube's centre at the origin.
    for (int triangle = 0; triangle < 12; ++triangle)
    {
        const Vector3& a = corners[3 * triangle];
        const Vector3& b = corners[3 * triangle + 1];
        const Vector3& c = corners[3 * triangle + 2];
        // In a left-handed frame a triangle seen clockwise from outside has
        // (b - a) x (c - a) pointing outwards.
        Vector3 normal;
        Vector3::Cross(normal, b - a, c - a);
        const Vector3 centre = (a + b + c) / 3.0f;
        EXPECT_GT(D3DXVec3Dot(&normal, &centre), 0.0f) << "triangle " << triangle;
        for (const Vector3* corner : {&a, &b, &c})
        {
            EXPECT_EQ(std::fabs(corner->x), 0.5f);
            EXPECT_EQ(std::fabs(corner->y), 0.5f);
            EXPECT_EQ(std::fabs(corner->z), 0.5f);
        }
    }
    // The faces in order: z = -0.5, z = +0.5, x = -0.5, x = +0.5, y = +0.5, y = -0.5.
    const Vector3 faceNormals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    // Six corners per face, making two triangles each. Every corner of a face lies on that face's
    // plane.
    for (int face = 0; face < 6; ++face)
        for (int vertex = 0; vertex < 6; ++vertex)
        {
            const Vector3& corner = corners[6 * face + vertex];
            EXPECT_FLOAT_EQ(D3DXVec3Dot(&corner, &faceNormals[face]), 0.5f) << "face " << face;
        }
    // Pins the first triangle's corners, which fixes where the list begins and its winding.
    EXPECT_EQ(corners[0], Vector3(-0.5f, 0.5f, -0.5f));
    EXPECT_EQ(corners[2], Vector3(0.5f, -0.5f, -0.5f));
    EXPECT_EQ(corners[4], Vector3(-0.5f, -0.5f, -0.5f));
}
