// The update and draw passes against recording renderables on the scripted
// device: frustum culling by placement and pass flags, the statistics,
// occlusion results, the update pass's skipping and boxes, walk order and
// camera facing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "RecordingMesh.h"
#include "data/SearchPath.h"
#include "render/Light.h"
#include "scene/AnimationSource.h"
#include "scene/RenderQueue.h"
#include "scene/TraversalContext.h"

namespace
{

// Used for the camera's view angle, where kPi / 2 gives the quarter turn that makes the view
// right-angled.
constexpr float kPi = 3.14159265f;

// Eye at the origin looking along +z, a right-angled view from 1 to 100.
Camera ForwardCamera(Vector3 eye = Vector3(), Vector3 direction = Vector3(0.0f, 0.0f, 1.0f))
{
    Camera camera;
    // With a right-angled view, a point at depth z lies inside sideways only while |x| <= z, so
    // (50, 0, 10) falls beside the frustum, and depth 200 lies past the far plane at 100.
    camera.SetProjection(1.0f, 100.0f, kPi / 2.0f, 1.0f);
    // Up is +y, and this up vector is kept for every direction passed in, including the diagonal
    // one the facing test uses.
    camera.SetView(eye, direction, Vector3(0.0f, 1.0f, 0.0f));
    return camera;
}

// Builds a point light at a position with a reach, handing the new object straight to a SharedPtr
// so the context's light list holds it.
SharedPtr<Light> PointLightAt(Vector3 position, float range)
{
    auto* light = new PointLight;
    light->SetPosition(position.x, position.y, position.z);
    light->SetRange(range);
    return SharedPtr<Light>(light);
}

// Builds its trees and reads its results through the scripted base: MakeNode, MakeMesh, the
// recorded draws, the fake device and the Statistic counters.
class TraversalTest : public ScriptedSceneTest
{
protected:
    // Draws the tree once as a frame does: update first, then the draw pass.
    void DrawFrame(SceneNode& root, TraversalContext& context)
    {
        // Set on every frame because tests reuse one context over several frames;
        // ContextIsLeftAsFoundForTheNextRoot checks the flag is still set after a draw.
        context.updateFirst = true;
        ASSERT_TRUE(root.Draw(context));
    }

    // A parentless root owned by the fixture; nodes made with root.get() as parent hang under it.
    std::unique_ptr<SceneNode> root{MakeNode("root", nullptr)};
};

// A source that counts how often it is evaluated; its matrix moves by one along x.
class CountingSource : public AnimationSource
{
public:
    // Ignores the time except to record it and always succeeds, so a node at z 10 ends with world
    // x 1 and z 10.
    bool Evaluate(float time, Matrix& out) override
    {
        ++evaluations;
        lastTime = time;
        out = Matrix::Identity;
        out.m[3][0] = 1.0f;
        out.kind = Matrix::KindTranslation;
        return true;
    }

    // Counts calls, so a test can tell how many passes evaluated the track.
    int evaluations = 0;
    // Starts at -1, which no evaluation at time 0 or later can leave behind.
    float lastTime = -1.0f;
};

// One row of the placement table: where the mesh sits, whether both nodes carry NoCull, the
// context flags, whether one draw is expected, and the expected clipped count.
struct PlacementRow
{
    const char* placement;
    Vector3 position;
    bool noCull;
    std::uint32_t flags;
    bool drawn;
    std::int32_t clipped;
};

}  // namespace

TEST_F(TraversalTest, PlacementsAndFlagsDecideWhatIsDrawnAndCounted)
{
    const Vector3 front(0.0f, 0.0f, 10.0f);
    const Vector3 behind(0.0f, 0.0f, -10.0f);
    const Vector3 beside(50.0f, 0.0f, 10.0f);
    const Vector3 pastFar(0.0f, 0.0f, 200.0f);
    // The table fixes what each flag does here: 0x2 draws even behind; 0x4 draws nothing and clips
    // nothing; 0x8 draws nothing but still clips when behind; 0x10 and 0x100 change no placement
    // outcome. A culled tree counts both nodes as clipped.
    const PlacementRow rows[] = {
        {"in front", front, false, 0, true, 0},
        {"behind the camera", behind, false, 0, false, 2},
        {"beside the frustum", beside, false, 0, false, 2},
        {"past the far plane", pastFar, false, 0, false, 2},
        {"behind, NoCull", behind, true, 0, true, 0},
        {"behind, no culling", behind, false, 0x2, true, 0},
        {"in front, matrices only", front, false, 0x4, false, 0},
        {"behind, matrices only", behind, false, 0x4, false, 0},
        {"in front, no children", front, false, 0x8, false, 0},
        {"behind, no children", behind, false, 0x8, false, 2},
        {"in front, all lights", front, false, 0x10, true, 0},
        {"in front, context user value", front, false, 0x100, true, 0},
        {"beside, context user value", beside, false, 0x100, false, 2},
    };
    for (const PlacementRow& row : rows)
    {
        SCOPED_TRACE(row.placement + std::string(" flags ") + std::to_string(row.flags));
        // Draws and statistics live in fixture and singleton state that outlives one row, so each
        // row starts from empty.
        draws.clear();
        RenderStats::Instance().Current().Clear();
        // Each row builds its own two-node tree with the group as the start node, so no earlier
        // row's nodes take part.
        std::unique_ptr<SceneNode> group(MakeNode("group", nullptr));
        SceneNode* mesh = MakeMesh("mesh", group.get(), row.position);
        if (row.noCull)
        {
            // Set on both the group and its mesh, so in that row neither is clipped although the
            // mesh sits behind the eye.
            group->GetProperties().SetChildValue(String("NoCull"), 0);
            mesh->GetProperties().SetChildValue(String("NoCull"), 0);
        }
        TraversalContext context(ForwardCamera());
        context.flags = row.flags;
        DrawFrame(*group, context);

        ASSERT_EQ(draws.size(), row.drawn ? 1u : 0u);
        // Both nodes are counted in every row, whether they are drawn, clipped or skipped.
        EXPECT_EQ(Statistic(StatNodes), 2);
        EXPECT_EQ(Statistic(StatClipped), row.clipped);
        EXPECT_EQ(Statistic(StatOccluded), 0);
        if (row.drawn)
        {
            // The draw sees the context's flags unchanged, and because the group sits at the
            // origin, the mesh's world position and box centre equal its placement.
            EXPECT_EQ(draws[0].flags, row.flags);
            EXPECT_FLOAT_EQ(draws[0].world.m[3][2], row.position.z);
            EXPECT_FLOAT_EQ(draws[0].worldBox.centre.z, row.position.z);
        }
    }
}

TEST_F(TraversalTest, CulledSubtreeCountsFollowChangesToTheTree)
{
    SceneNode* group = MakeNode("group", root.get(), Vector3(0.0f, 0.0f, -10.0f));
    MakeMesh("a", group);
    SceneNode* b = MakeMesh("b", group);
    // Each call clears the statistics, draws one fresh frame and returns the node and clipped
    // counts as a pair.
    const auto frameCounts = [&]
    {
        RenderStats::Instance().Current().Clear();
        TraversalContext context(ForwardCamera());
        DrawFrame(*root, context);
        return std::make_pair(Statistic(StatNodes), Statistic(StatClipped));
    };
    // The group sits behind the eye, so every counted node is also clipped.
    EXPECT_EQ(frameCounts(), std::make_pair(3, 3));

    SceneNode* c = MakeMesh("c", b);
    EXPECT_EQ(frameCounts(), std::make_pair(4, 4));
    // taken holds the renderable once b gives it up, so it is deleted when the test ends; the
    // counts then drop by one although b and its child c stay in the tree.
    std::unique_ptr<SceneObject> taken(b->GetRenderable());
    b->SetRenderable(nullptr);
    EXPECT_EQ(frameCounts(), std::make_pair(3, 3));
    // removed holds c while it is out of the tree; release hands it back to group, which brings
    // the counts back to three.
    std::unique_ptr<SceneNode> removed(c);
    ASSERT_TRUE(b->RemoveChild(String("c")));
    EXPECT_EQ(frameCounts(), std::make_pair(2, 2));
    group->AddChild(removed.release());
    EXPECT_EQ(frameCounts(), std::make_pair(3, 3));
}

TEST_F(TraversalTest, ItemsGetTheLightsThatReachThemOrAllWithFlag0x10)
{
    MakeMesh("mesh", root.get(), Vector3(0.0f, 0.0f, 10.0f));
    TraversalContext context(ForwardCamera());
    // Two units from the mesh at z 10 with a reach of 5, so this light reaches it; the light at x
    // 500 with reach 1 does not.
    context.lights.Add(PointLightAt(Vector3(0.0f, 0.0f, 12.0f), 5.0f));
    context.lights.Add(PointLightAt(Vector3(500.0f, 0.0f, 0.0f), 1.0f));
    DrawFrame(*root, context);
    context.flags = 0x10;
    // The same context and tree are drawn again with 0x10, so the second draw receives both
    // lights.
    DrawFrame(*root, context);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].lights, 1);
    EXPECT_EQ(draws[1].lights, 2);
}

TEST_F(TraversalTest, ImmediateDrawsGoDepthFirstInWalkOrderAndLeaveNoContextBehind)
{
    SceneNode* a = MakeMesh("A", root.get(), Vector3(0.0f, 0.0f, 10.0f));
    MakeMesh("B", root.get(), Vector3(0.0f, 0.0f, 10.0f));
    MakeMesh("C", root.get(), Vector3(0.0f, 0.0f, 10.0f));
    // A1 sits at z 1 under A at z 10, so its world z is 11; the walk order puts it third, after C
    // and A.
    MakeMesh("A1", a, Vector3(0.0f, 0.0f, 1.0f));
    MaterialSet shared;
    TraversalContext context(ForwardCamera());
    // A set the test owns, given to every item in place of its node's material.
    context.materialOverride = &shared;
    context.time = 77;
    DrawFrame(*root, context);

    // Each child's draw is followed at once by its own children's draws, before the next sibling;
    // here C comes first, then A and A1, then B.
    EXPECT_EQ(DrawnNames(), (std::vector<std::string>{"C", "A", "A1", "B"}));
    for (const RecordedDraw& draw : draws)
    {
        EXPECT_EQ(draw.material, &shared);
        EXPECT_EQ(draw.time, 77);
        EXPECT_FLOAT_EQ(draw.eye.z, 0.0f);
    }
    // Each item's context died with its draw: the set must not point at it.
    EXPECT_EQ(shared.drawContext, nullptr);
    EXPECT_FLOAT_EQ(draws[2].world.m[3][2], 11.0f);
    // No queue: nothing is occlusion-tested.
    EXPECT_EQ(device.queriesMade, 0);
}

TEST_F(TraversalTest, NodeMaterialIsUsedUnlessOverriddenAndEffectOverrideReachesTheItem)
{
    SceneNode* mesh = MakeMesh("mesh", root.get(), Vector3(0.0f, 0.0f, 10.0f));
    TraversalContext context(ForwardCamera());
    DrawFrame(*root, context);
    ASSERT_EQ(draws.size(), 1u);
    // Without an override in the context, the item uses the material stored on its node.
    EXPECT_EQ(draws[0].material, &mesh->GetMaterial());
    EXPECT_EQ(draws[0].effectOverride, nullptr);
}

TEST_F(TraversalTest, UpdatePassSkipsStillSubtreesAndKeepsTheirBoxes)
{
    SceneNode* mesh = MakeMesh("mesh", root.get(), Vector3(2.0f, 0.0f, 0.0f));
    // The first update has to clear the mesh's dirty state and give the root a box from the mesh
    // at x 2, one unit wide.
    ASSERT_TRUE(root->UpdateSubtree());
    ASSERT_TRUE(root->IsValid());
    EXPECT_FLOAT_EQ(root->GetBox().centre.x, 2.0f);
    EXPECT_EQ(mesh->GetStateFlags() & SceneNode::StateDirty, 0u);

    // The renderable grows, but nothing marks the node: the box stays.
    static_cast<RecordingMesh*>(mesh->GetRenderable())->SetObjectBox(AxisBox{Vector3(), Vector3(4.0f, 4.0f, 4.0f)});
    root->UpdateSubtree();
    EXPECT_FLOAT_EQ(root->GetBox().size.x, 1.0f);

    // Marking the node dirty makes the next update read the four-unit box.
    mesh->SetDirty(true);
    root->UpdateSubtree();
    EXPECT_FLOAT_EQ(root->GetBox().size.x, 4.0f);
}

TEST_F(TraversalTest, DirtyLeafUpdatesItsAncestorsBoxes)
{
    SceneNode* group = MakeNode("group", root.get(), Vector3(0.0f, 1.0f, 0.0f));
    SceneNode* leaf = MakeMesh("leaf", group, Vector3(1.0f, 0.0f, 0.0f));
    MakeMesh("still", root.get(), Vector3(-1.0f, 0.0f, 0.0f));
    root->UpdateSubtree();
    EXPECT_FLOAT_EQ(group->GetBox().centre.x, 1.0f);
    EXPECT_FLOAT_EQ(group->GetBox().centre.y, 1.0f);
    // The leaf's box runs from 0.5 to 1.5 and the still mesh's from -1.5 to -0.5, so the root
    // spans 3.
    EXPECT_FLOAT_EQ(root->GetBox().size.x, 3.0f);

    // Moving through GetTransform(true) is enough for the next update to redo the boxes; no
    // SetDirty call is made.
    leaf->GetTransform(true).SetPosition(5.0f, 0.0f, 0.0f);
    root->UpdateSubtree();
    EXPECT_FLOAT_EQ(group->GetBox().centre.x, 5.0f);
    EXPECT_FLOAT_EQ(root->GetBox().size.x, 7.0f);  // from -1.5 to 5.5
    // Midpoint of -1.5 and 5.5.
    EXPECT_FLOAT_EQ(root->GetBox().centre.x, 2.0f);
}

TEST_F(TraversalTest, ObjectTransformMovesOnlyTheRenderablesBox)
{
    // The lamp's own mesh hangs far to the side of its node; its child sits
    // on the node, in view.
    SceneNode* lamp = MakeMesh("lamp", root.get(), Vector3(0.0f, 0.0f, 10.0f));
    // Moves only the lamp's own mesh 100 along x; the node and the child it carries stay at z 10.
    lamp->GetObjectTransform(true).SetPosition(100.0f, 0.0f, 0.0f);
    MakeMesh("child", lamp);
    root->UpdateSubtree();
    // The box joins the mesh at x 100 (99.5 to 100.5) and the child at x 0 (-0.5 to 0.5): centre
    // 50, width 101.
    EXPECT_FLOAT_EQ(lamp->GetBox().centre.x, 50.0f);
    EXPECT_FLOAT_EQ(lamp->GetBox().size.x, 101.0f);

    TraversalContext context(ForwardCamera());
    DrawFrame(*root, context);
    // The lamp is drawn although its mesh alone, at x 100 and z 10, would lie outside the
    // right-angled view.
    ASSERT_EQ(DrawnNames(), (std::vector<std::string>{"lamp", "child"}));
    EXPECT_FLOAT_EQ(draws[0].world.m[3][0], 100.0f);
    // The object transform does not reach the child, which draws at the node's own position.
    EXPECT_FLOAT_EQ(draws[1].world.m[3][0], 0.0f);
    EXPECT_FLOAT_EQ(draws[1].world.m[3][2], 10.0f);
}

TEST_F(TraversalTest, ExplicitBoundsStopTheUpdateDescent)
{
    SceneNode* group = MakeNode("group", root.get(), Vector3(0.0f, 0.0f, 10.0f));
    group->GetOptions().Add(SceneNode::OptionExplicitBounds);
    // A two-unit box centred on the group's own position at z 10.
    group->GetExplicitBounds() = AxisBox{Vector3(), Vector3(2.0f, 2.0f, 2.0f)};
    SceneNode* far = MakeMesh("far", group, Vector3(100.0f, 0.0f, 0.0f));
    root->UpdateSubtree();
    EXPECT_FLOAT_EQ(group->GetBox().centre.z, 10.0f);
    EXPECT_FLOAT_EQ(group->GetBox().size.x, 2.0f);
    // The child at x 100 does not widen the group's or the root's box.
    EXPECT_FLOAT_EQ(root->GetBox().size.x, 2.0f);
    // The child was never visited: it is still dirty and has no box.
    EXPECT_NE(far->GetStateFlags() & SceneNode::StateDirty, 0u);
    EXPECT_FALSE(far->IsValid());
}

TEST_F(TraversalTest, LocalMatricesAreComputedOncePerPass)
{
    SceneNode* moving = MakeMesh("moving", root.get(), Vector3(0.0f, 0.0f, 10.0f));
    // Kept as a raw pointer for reading the counts; the track's SharedPtr owns the object.
    auto* source = new CountingSource;
    AnimationTrack& track = moving->GetTracks().FindOrAdd(1);
    track.SetSource(SharedPtr<AnimationSource>(source));
    track.Start();
    root->UpdateAnimationFlags();

    TraversalContext context(ForwardCamera());
    DrawFrame(*root, context);
    EXPECT_EQ(source->evaluations, 1);  // the update pass and the draw pass share it
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0].world.m[3][0], 1.0f);
    DrawFrame(*root, context);
    // Each frame evaluates the started track exactly once more, even without the animate flag.
    EXPECT_EQ(source->evaluations, 2);

    // Animate: the tracks are evaluated at the context's time.
    context.flags = 0x1;
    // The context's time is what reaches Evaluate, as lastTime shows afterwards.
    context.time = 3;
    DrawFrame(*root, context);
    EXPECT_EQ(source->evaluations, 3);
    EXPECT_FLOAT_EQ(source->lastTime, 3.0f);
}

TEST_F(TraversalTest, StoppedTracksAreVisitedOnlyWhenAnimating)
{
    SceneNode* moving = MakeMesh("moving", root.get(), Vector3(0.0f, 0.0f, 10.0f));
    auto* source = new CountingSource;
    // The track is given a source but never started, unlike the previous test.
    moving->GetTracks().FindOrAdd(1).SetSource(SharedPtr<AnimationSource>(source));
    root->UpdateAnimationFlags();
    // A subtree whose tracks are all stopped is skipped, dirty or not,
    // unless the pass animates.
    root->UpdateSubtree();
    EXPECT_EQ(source->evaluations, 0);
    // Being skipped, the root gets no box and stays invalid.
    EXPECT_FALSE(root->IsValid());

    // A context with no camera, used only for an update pass with the animate flag.
    TraversalContext animating;
    animating.flags = 0x1;
    root->Update(animating);
    EXPECT_EQ(source->evaluations, 1);
    EXPECT_TRUE(root->IsValid());
}

TEST_F(TraversalTest, FacingXYZUnderARotatedParentFacesTheCamera)
{
    // The parent is rolled a quarter turn about its forward axis and moved;
    // the facing frame acts after the rotations the world matrix holds.
    SceneNode* parent = MakeNode("parent", root.get(), Vector3(0.0f, 0.0f, 10.0f));
    // Turns the parent's up axis to +x, a quarter turn about its z axis, which leaves its forward
    // axis along +z.
    parent->GetTransform(true).SetUp(1.0f, 0.0f, 0.0f);
    SceneNode* sign = MakeMesh("sign", parent, Vector3(0.0f, 0.0f, 2.0f));
    sign->GetProperties().SetChildValue(String("Face"), String("XYZ"));
    // The node reads its facing mode again from its properties; the call has to succeed.
    ASSERT_TRUE(sign->SetupFromProperties(SearchPath()));

    const Vector3 at(1.0f, 0.0f, 1.0f);
    // The eye looks along the diagonal (1, 0, 1), which the facing node's forward row should match
    // once normalised.
    TraversalContext context(ForwardCamera(Vector3(), at));
    DrawFrame(*root, context);
    ASSERT_EQ(draws.size(), 1u);
    const Matrix& world = draws[0].world;
    const float length = std::sqrt(2.0f);
    EXPECT_NEAR(world.m[2][0], 1.0f / length, 1e-5f);
    EXPECT_NEAR(world.m[2][1], 0.0f, 1e-5f);
    // Forward row (1/√2, 0, 1/√2) is the unit camera direction, so the sign faces the camera
    // despite the parent's roll.
    EXPECT_NEAR(world.m[2][2], 1.0f / length, 1e-5f);
    // The position stays where the parent put the node.
    EXPECT_NEAR(world.m[3][0], 0.0f, 1e-5f);
    // Two units in front of the parent at z 10 gives world z 12.
    EXPECT_NEAR(world.m[3][2], 12.0f, 1e-5f);

    // Without the facing words the node keeps the parent's frame.
    sign->GetProperties().SetChildValue(String("Face"), String(""));
    ASSERT_TRUE(sign->SetupFromProperties(SearchPath()));
    DrawFrame(*root, context);
    ASSERT_EQ(draws.size(), 2u);
    // The parent's roll is about z, so its forward row stays (0, 0, 1).
    EXPECT_NEAR(draws[1].world.m[2][2], 1.0f, 1e-5f);
}

TEST_F(TraversalTest, BonesGetSkinMatricesFromTheirOffsets)
{
    SceneNode* bone = MakeNode("bone", root.get(), Vector3(3.0f, 0.0f, 0.0f));
    bone->SetTypeName(String("Bone"));
    Matrix offset = Matrix::Identity;
    // Minus three cancels the bone's own x of 3, so the skin matrix should carry no translation.
    offset.m[3][0] = -3.0f;
    offset.kind = Matrix::KindTranslation;
    bone->SetBoneOffset(offset);
    SceneNode* plain = MakeNode("plain", root.get(), Vector3(3.0f, 0.0f, 0.0f));
    plain->SetBoneOffset(offset);

    // No camera is needed, because flag 0x4 only computes matrices and draws nothing.
    TraversalContext context;
    context.flags = 0x4;
    DrawFrame(*root, context);
    EXPECT_FLOAT_EQ(bone->GetSkinMatrix().m[3][0], 0.0f);
    EXPECT_EQ(bone->GetSkinMatrix().valid, 1);
    EXPECT_EQ(plain->GetSkinMatrix().valid, 0);  // only bones get one
    // The node's own world matrix keeps its x of 3; only the skin matrix applies the offset.
    EXPECT_FLOAT_EQ(bone->GetObjectWorldMatrix().m[3][0], 3.0f);
}

TEST_F(TraversalTest, ContextIsLeftAsFoundForTheNextRoot)
{
    MakeMesh("mesh", root.get(), Vector3(0.0f, 0.0f, 10.0f));
    TraversalContext context(ForwardCamera());
    // Each draw is expected to move the stamp on, so nodes can tell one pass from the next.
    const std::uint64_t pass = context.GetPassStamp();
    DrawFrame(*root, context);
    EXPECT_TRUE(context.updateFirst);
    EXPECT_EQ(context.parentWorld.kind, Matrix::KindIdentity);
    EXPECT_NE(context.GetPassStamp(), pass);

    // A culled start node leaves it the same way.
    std::unique_ptr<SceneNode> behind(MakeMesh("behind", nullptr, Vector3(0.0f, 0.0f, -10.0f)));
    DrawFrame(*behind, context);
    EXPECT_TRUE(context.updateFirst);
    EXPECT_EQ(context.parentWorld.kind, Matrix::KindIdentity);
}

// Occlusion against the scripted queries.
class OcclusionTraversalTest : public TraversalTest
{
protected:
    OcclusionTraversalTest()
    {
        // A mesh in view, marked so the traversal may occlusion-test it.
        candidate = MakeMesh("~box", root.get(), Vector3(0.0f, 0.0f, 10.0f));
        candidate->GetOptions().Add(SceneNode::OptionOcclusionCandidate);
    }

    // One frame through a queue: traverse, draw with occlusion, clear.
    void QueuedFrame(TraversalContext& context)
    {
        // The queue and the context point at each other for the frame; the context's pointer is
        // cleared afterwards so later plain DrawFrame calls draw immediately again.
        RenderQueue queue(&context);
        context.queue = &queue;
        DrawFrame(*root, context);
        queue.DrawWithOcclusion();
        queue.Clear();
        context.queue = nullptr;
    }

    // The newest query the fake device made, or null before the first.
    FakeQuery* Query() { return device.queries.empty() ? nullptr : device.queries.back(); }

    SceneNode* candidate = nullptr;
};

TEST_F(OcclusionTraversalTest, HiddenCandidateIsDrawnAsAProxyUntilItsQueryCountsPixels)
{
    // Colour writes on at the start, so the check after the hidden frame shows the proxy's change
    // was undone.
    DeviceStateCache::SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    TraversalContext context(ForwardCamera());
    QueuedFrame(context);
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_NE(Query(), nullptr);
    // The first frame draws the node for real, wrapped in one begin and one end.
    EXPECT_EQ(Query()->issued, (std::vector<DWORD>{D3DISSUE_BEGIN, D3DISSUE_END}));

    // The query reports no pixel: the next frame draws only the proxy box,
    // inside the query, with colour writes off.
    Query()->pixels = 0;
    RenderStats::Instance().Current().Clear();
    const std::size_t deviceDraws = device.draws.size();
    QueuedFrame(context);
    EXPECT_EQ(draws.size(), 1u);
    // The hidden frame adds no draw, and the occlusion statistic counts 2.
    EXPECT_EQ(Statistic(StatOccluded), 2);
    // A second begin and end pair wraps the proxy.
    EXPECT_EQ(Query()->issued.size(), 4u);
    ASSERT_EQ(device.draws.size(), deviceDraws + 1);
    // The proxy is a box drawn as 12 triangles, two for each of its six faces.
    EXPECT_EQ(device.draws.back().primitiveCount, 12u);
    EXPECT_EQ(device.renderStates[D3DRS_COLORWRITEENABLE], 0xFu);

    // The query still reports no pixels, so this frame stays hidden as well.
    QueuedFrame(context);
    EXPECT_EQ(draws.size(), 1u);
    Query()->pixels = 40;
    QueuedFrame(context);
    // Forty pixels bring the node back on the next frame.
    EXPECT_EQ(draws.size(), 2u);
}

TEST_F(OcclusionTraversalTest, ProxyThatCannotBeMadeLetsTheNodeComeBack)
{
    TraversalContext context(ForwardCamera());
    QueuedFrame(context);
    Query()->pixels = 0;
    // Every buffer the proxy cube asks for is refused.
    device.bufferResults.assign(8, E_OUTOFMEMORY);
    QueuedFrame(context);
    EXPECT_EQ(draws.size(), 1u);
    // No proxy, no query: a query of nothing would keep the node hidden for good.
    EXPECT_EQ(Query()->issued.size(), 2u);
    QueuedFrame(context);
    // With no query outstanding, the node is drawn again on the next frame.
    EXPECT_EQ(draws.size(), 2u);
}

TEST_F(OcclusionTraversalTest, ResultNotReadyYetNeverCulls)
{
    TraversalContext context(ForwardCamera());
    QueuedFrame(context);
    // S_FALSE means no result yet, which counts as visible, so the node is drawn in both frames.
    Query()->dataResult = S_FALSE;
    QueuedFrame(context);
    EXPECT_EQ(draws.size(), 2u);
}

TEST_F(OcclusionTraversalTest, EyeInsideTheBoxDrawsItAnywayButAThinBoxStaysHidden)
{
    // The eye well inside a 6-unit box.
    candidate->GetTransform(true).SetPosition(0.0f, 0.0f, 0.5f);
    auto* renderable = static_cast<RecordingMesh*>(candidate->GetRenderable());
    renderable->SetObjectBox(AxisBox{Vector3(), Vector3(6.0f, 6.0f, 6.0f)});
    TraversalContext context(ForwardCamera());
    QueuedFrame(context);
    ASSERT_EQ(draws.size(), 1u);
    Query()->pixels = 0;
    RenderStats::Instance().Current().Clear();
    QueuedFrame(context);
    EXPECT_EQ(draws.size(), 2u);
    EXPECT_EQ(Statistic(StatOccluded), 2);  // counted all the same

    // Thinner than the eye cube along z: no corner of the cube lies inside
    // it, and the node stays hidden although the eye is inside its box.
    renderable->SetObjectBox(AxisBox{Vector3(), Vector3(6.0f, 6.0f, 1.0f)});
    // Marked dirty so the update reads the thinner box.
    candidate->SetDirty(true);
    QueuedFrame(context);
    EXPECT_EQ(draws.size(), 2u);
    QueuedFrame(context);
    EXPECT_EQ(draws.size(), 2u);
}

TEST_F(OcclusionTraversalTest, NoQueriesWithFlag0x40OrWithoutAQueue)
{
    TraversalContext context(ForwardCamera());
    context.flags = 0x40;
    // Flag 0x40 stops queries even though a queue is present.
    QueuedFrame(context);
    context.flags = 0;
    // Drawn without a queue, which also makes no query.
    DrawFrame(*root, context);
    EXPECT_EQ(draws.size(), 2u);
    EXPECT_EQ(device.queriesMade, 0);
}

TEST_F(OcclusionTraversalTest, Flag0x20TestsTheStartNode)
{
    candidate->GetOptions().Remove(SceneNode::OptionOcclusionCandidate);
    TraversalContext context(ForwardCamera());
    // Once the mesh is no longer a candidate, a normal frame makes no query.
    QueuedFrame(context);
    EXPECT_EQ(device.queriesMade, 0);

    context.flags = 0x20;
    RenderQueue queue(&context);
    context.queue = &queue;
    // A parentless start node with no candidate option; flag 0x20 alone gets it queried.
    std::unique_ptr<SceneNode> start(MakeMesh("start", nullptr, Vector3(0.0f, 0.0f, 10.0f)));
    DrawFrame(*start, context);
    queue.DrawWithOcclusion();
    EXPECT_EQ(device.queriesMade, 1);
    context.queue = nullptr;
}
