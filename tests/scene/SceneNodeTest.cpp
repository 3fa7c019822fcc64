/*
 * Tests SceneNode behaviour on a small fixture tree: child lookup by name with a walk cursor,
 * dirty bits climbing from a writable transform, node counts, poses, animation tracks set over a
 * subtree, camera facing chosen by the "Face" property, and ownership of children and renderables.
 * CountedRenderable adds one to an int when it is destroyed, so each test can check that a
 * renderable died exactly once. Fixture nodes come from new and are handed to parents with
 * AddChild; the member root takes the whole tree down when the fixture ends.
 */
#include "scene/SceneNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "data/SearchPath.h"
#include "foundation/StringPrinter.h"
#include "foundation/TypeRegistry.h"
#include "render/Camera.h"
#include "render/MaterialSet.h"
#include "scene/AnimationController.h"
#include "scene/CountedRenderable.h"
#include "scene/SceneObject.h"

namespace
{

// Returns a heap node the caller must hand to a parent with AddChild, which owns it from then on;
// the type name is what CountNodes checks for bones.
SceneNode* Node(const char* name, const char* typeName = "Node")
{
    auto* node = new SceneNode;
    node->SetName(String(name));
    node->SetTypeName(String(typeName));
    return node;
}

// The names of node's children in walk order: from the cursor, once around.
std::vector<std::string> WalkOrder(const SceneNode& node)
{
    // The child list is circular and starts at the cursor, so following next count times visits
    // each child once in the current walk order.
    std::vector<std::string> names;
    const auto& children = node.GetChildren();
    const auto* entry = children.cursor;
    for (int i = 0; i < children.count; ++i, entry = entry->next)
        names.emplace_back(entry->value->GetName().Text());
    return names;
}

using Names = std::vector<std::string>;

// root: A (with bone A1, which has A1x), B (with a renderable), C (with C1).
class SceneNodeTest : public ::testing::Test
{
protected:
    // A1 is the only node typed "Bone" and B the only node with a renderable, which gives the
    // counts expected in CountsBonesRenderablesAndNodes.
    SceneNodeTest()
    {
        a = Node("A");
        b = Node("B");
        c = Node("C");
        a1 = Node("A1", "Bone");
        a1x = Node("A1x");
        c1 = Node("C1");
        root.AddChild(a);
        root.AddChild(b);
        root.AddChild(c);
        a->AddChild(a1);
        a1->AddChild(a1x);
        c->AddChild(c1);
        b->SetRenderable(new CountedRenderable(&destroyed));
    }

    // Clears every dirty bit, as an update pass would.
    void Clean()
    {
        // Includes root by address because root is a member, not a heap node.
        for (SceneNode* node : {&root, a, b, c, a1, a1x, c1})
            node->SetDirty(false);
    }

    static bool Dirty(const SceneNode* node) { return (node->GetStateFlags() & SceneNode::StateDirty) != 0; }

    // Declared before root so it is destroyed after root; root's teardown deletes B's renderable,
    // which writes to this int.
    int destroyed = 0;
    SceneNode root;
    // Raw pointers into root's tree; root owns them, so tests delete only nodes they have taken
    // back.
    SceneNode *a, *b, *c, *a1, *a1x, *c1;
};

TEST_F(SceneNodeTest, ChildrenWalkFromTheLastAddedUntilAFindMovesTheCursor)
{
    // The cursor starts on the last child added (C); finding "a1X" matches A1x regardless of case
    // and moves root's cursor to A, whose subtree held it; the miss below leaves the cursor where
    // it was.
    EXPECT_EQ(WalkOrder(root), (Names{"C", "A", "B"}));
    EXPECT_EQ(root.FindByName(String("a1X")), a1x);
    EXPECT_EQ(WalkOrder(root), (Names{"A", "B", "C"}));
    EXPECT_EQ(root.FindByName(String("c1")), c1);
    EXPECT_EQ(WalkOrder(root), (Names{"C", "A", "B"}));
    EXPECT_EQ(root.FindByName(String("missing")), nullptr);
    EXPECT_EQ(WalkOrder(root), (Names{"C", "A", "B"}));

    // The node itself is tested before its descendants.
    a1x->AddChild(Node("a"));
    // A has a great-grandchild named "a", but A itself matches first because names compare without
    // regard to case.
    EXPECT_EQ(a->FindByName(String("a")), a);
    // FindChild looks only at direct children, so the grandchild A1 is not found from root.
    EXPECT_EQ(root.FindChild(String("b")), b);
    EXPECT_EQ(root.FindChild(String("A1")), nullptr);
    EXPECT_EQ(b->GetParent(), &root);
}

TEST_F(SceneNodeTest, RenamingReKeysTheChildInItsParent)
{
    // The parent's entry is re-keyed under the new name: the old key no longer finds B, the child
    // count stays 3 and B keeps its parent.
    b->SetName(String("Bee"));
    EXPECT_EQ(root.FindChild(String("bee")), b);
    EXPECT_EQ(root.FindChild(String("B")), nullptr);
    EXPECT_EQ(b->GetParent(), &root);
    EXPECT_EQ(root.GetChildren().count, 3);

    // A node without a parent can be renamed too, with no list to re-key.
    SceneNode loose;
    loose.SetName(String("Loose"));
    EXPECT_EQ(loose.GetName(), String("Loose"));
}

TEST_F(SceneNodeTest, DirtyBitsClimbToTheRoot)
{
    EXPECT_TRUE(Dirty(a1x));  // new nodes are dirty
    Clean();
    // Asking for the writable transform (true) sets the dirty bit on A1x and on each ancestor up
    // to root, but not on the sibling branch B.
    a1x->GetTransform(true);
    for (const SceneNode* node : {a1x, a1, a, &root})
        EXPECT_TRUE(Dirty(node)) << node->GetName().Text();
    EXPECT_FALSE(Dirty(b));
    // Clearing a child's bit leaves its ancestors' bits set.
    a1x->SetDirty(false);
    EXPECT_FALSE(Dirty(a1x));
    EXPECT_TRUE(Dirty(a1));

    Clean();
    // The read-only access (false) dirties nothing.
    a->GetTransform(false);
    c1->GetObjectTransform(false);
    EXPECT_FALSE(Dirty(&root));
    c1->GetObjectTransform(true);
    EXPECT_TRUE(Dirty(c) && Dirty(&root));
    EXPECT_FALSE(Dirty(a));
}

TEST_F(SceneNodeTest, CountsBonesRenderablesAndNodes)
{
    struct Case
    {
        // One flag per kind of node to count; the expected totals show the flags add: both bones
        // and renderables give 1 + 1 = 2.
        bool bones, renderables, all;
        int expected;
    };
    const Case cases[] = {
        {false, false, false, 0}, {true, false, false, 1}, {false, true, false, 1},
        {true, true, false, 2},   {false, false, true, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(root.CountNodes(c.bones, c.renderables, c.all), c.expected)
            << c.bones << c.renderables << c.all;
    // A, A1 and A1x.
    EXPECT_EQ(a->CountNodes(false, false, true), 3);
}

// Places the transform at (x, 2, 3), looking along +x with +z up, scaled evenly, with a base
// matrix that moves by x along y, so each part of a copied pose can be checked.
SharedPtr<Transform> Pose(float x, float scale)
{
    SharedPtr<Transform> pose(new Transform);
    pose->SetPosition(x, 2, 3);
    pose->SetOrientation(Vector3(1, 0, 0), Vector3(0, 0, 1));
    pose->SetScale(scale, scale, scale);
    Matrix base = Matrix::Identity;
    base.m[3][1] = x;
    base.kind = Matrix::KindTranslation;
    pose->SetBaseMatrix(base);
    return pose;
}

TEST_F(SceneNodeTest, PosesCopyIntoTheTransforms)
{
    // A's object pose is a null pointer; A1 gets both a node pose and an object pose.
    a->AddPose(String("walk"), Pose(1, 2), SharedPtr<Transform>());
    a1->AddPose(String("walk"), Pose(5, 3), Pose(7, 4));
    // Moves A's object transform so that the reset checked below shows.
    a->GetObjectTransform(false).SetPosition(9, 9, 9);
    Clean();

    a->ApplyPose(String("walk"), false);
    const Transform& placed = a->GetTransform(false);
    EXPECT_EQ(placed.GetPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(placed.GetDirection(), Vector3(1, 0, 0));
    EXPECT_EQ(placed.GetUp(), Vector3(0, 0, 1));
    EXPECT_EQ(placed.GetScale(), Vector3(2, 2, 2));
    EXPECT_EQ(placed.GetBaseMatrix().m[3][1], 1.0f);
    // A node pose without an object pose resets the object transform.
    EXPECT_EQ(a->GetObjectTransform(false).GetPosition(), Vector3(0, 0, 0));
    // Applying a pose leaves the dirty bit clear after Clean.
    EXPECT_FALSE(Dirty(a));
    EXPECT_EQ(a1->GetTransform(false).GetPosition(), Vector3(0, 0, 0));  // not recursive

    // Root holds no "walk" pose, yet the recursive call still reaches A1 below it.
    root.ApplyPose(String("walk"), true);
    EXPECT_EQ(a1->GetTransform(false).GetPosition(), Vector3(5, 2, 3));
    EXPECT_EQ(a1->GetObjectTransform(false).GetPosition(), Vector3(7, 2, 3));
    EXPECT_EQ(a1->GetObjectTransform(false).GetScale(), Vector3(4, 4, 4));

    // An unknown pose changes nothing.
    c->GetObjectTransform(false).SetPosition(1, 1, 1);
    c->ApplyPose(String("run"), true);
    EXPECT_EQ(c->GetObjectTransform(false).GetPosition(), Vector3(1, 1, 1));
    // A holds one pose.
    EXPECT_EQ(a->GetPoses().count, 1);
}

// A controller whose position keys run over [start, end].
SharedPtr<AnimationSource> Animation(float start, float end)
{
    // Two position keys, x = 0 at start and x = 1 at end, so the source runs from start to end.
    auto* controller = new AnimationController;
    AnimationKey key;
    key.InitPosition(start, 0, 0, 0, 0, 0, 0);
    controller->GetPositionTrack().SetKey(key);
    key.InitPosition(end, 1, 0, 0, 0, 0, 0);
    controller->GetPositionTrack().SetKey(key);
    return SharedPtr<AnimationSource>(controller);
}

TEST_F(SceneNodeTest, BindingAndTrackSettersReachTheSubtreeWhenAsked)
{
    a->AddAnimation(String(""), Animation(0, 2));
    a1x->AddAnimation(String(""), Animation(1, 5));
    c1->AddAnimation(String("other"), Animation(-3, 0));

    // C1 gets track 0 from its "other" animation; the recursive "" bind below finds no ""
    // animation on C1, and the later loop shows C1 still has a track 0.
    c1->BindAnimation(0, String("other"), false);
    root.BindAnimation(0, String(""), true);
    // Root and A1 have no "" animation, so binding gives them no track.
    EXPECT_EQ(root.GetTracks().Count(), 0);  // no such animation of its own
    ASSERT_NE(a->GetTracks().Find(0), nullptr);
    ASSERT_NE(a1x->GetTracks().Find(0), nullptr);
    EXPECT_EQ(a1->GetTracks().Count(), 0);
    EXPECT_FALSE(a->GetTracks().Find(0)->IsPlaying());
    // The source end is the time of the animation's last key.
    EXPECT_EQ(a1x->GetTracks().Find(0)->GetSourceEnd(), 5.0f);

    // A second track, index 3, on A from the same animation.
    a->BindAnimation(3, String(""), false);
    // Track index -1 reaches every track of A; without recursion A1x keeps speed 1.
    a->SetTrackSpeed(-1, 2.0f, false);
    EXPECT_EQ(a->GetTracks().Find(0)->GetSpeed(), 2.0f);
    EXPECT_EQ(a->GetTracks().Find(3)->GetSpeed(), 2.0f);
    EXPECT_EQ(a1x->GetTracks().Find(0)->GetSpeed(), 1.0f);

    root.SetTrackFlags(0, AnimationTrack::FlagLoopRange, true);
    root.SetTrackTolerance(0, 0.0f, true);
    root.SetTrackRange(-1, 0.0f, 5.0f, true);
    // Index 7 matches no track, so every speed stays as set before.
    root.SetTrackSpeed(7, 9.0f, true);  // no track 7 anywhere
    for (SceneNode* node : {a, a1x, c1})
    {
        const AnimationTrack& track = *node->GetTracks().Find(0);
        EXPECT_EQ(track.GetFlags(), AnimationTrack::FlagLoopRange);
        EXPECT_EQ(track.GetTolerance(), 0.0f);
        EXPECT_EQ(track.GetLoopEnd(), 5.0f);
        EXPECT_NE(track.GetSpeed(), 9.0f);
    }
    // Only track 0 was given the loop flag.
    EXPECT_EQ(a->GetTracks().Find(3)->GetFlags(), 0u);

    // Starts track 0 in A's subtree only; track 3 and C1, outside the subtree, stay stopped.
    a->StartTracks(0, true);
    EXPECT_TRUE(a->GetTracks().Find(0)->IsPlaying());
    EXPECT_FALSE(a->GetTracks().Find(3)->IsPlaying());
    EXPECT_TRUE(a1x->GetTracks().Find(0)->IsPlaying());
    EXPECT_FALSE(c1->GetTracks().Find(0)->IsPlaying());
}

TEST_F(SceneNodeTest, AnimationRangesAndFlagsCoverTheSubtree)
{
    float start = 0, end = 0;
    // With no tracks there is no range.
    EXPECT_FALSE(root.GetAnimationRange(start, end));
    root.UpdateAnimationFlags();
    Clean();
    // After Clean, an update with no tracks leaves root with no flags at all.
    root.UpdateAnimationFlags();
    EXPECT_EQ(root.GetStateFlags(), 0u);

    a->AddAnimation(String(""), Animation(0, 2));
    a1x->AddAnimation(String(""), Animation(1, 5));
    c1->AddAnimation(String(""), Animation(-3, 0.5f));
    root.BindAnimation(0, String(""), true);
    // The range is taken over the whole subtree: the earliest start is C1's -3 and the latest end
    // is A1x's 5.
    ASSERT_TRUE(root.GetAnimationRange(start, end));
    EXPECT_EQ(start, -3.0f);
    EXPECT_EQ(end, 5.0f);
    ASSERT_TRUE(a->GetAnimationRange(start, end));
    EXPECT_EQ(start, 0.0f);
    // A's own track ends at 2, but A1x below it ends at 5.
    EXPECT_EQ(end, 5.0f);

    // Only A1x is started; the flags of A1, A and root below show the running bit passed up to
    // them.
    a1x->StartTracks(0, false);
    // C1 is dirty while C and root are clear, so any dirty bit on C or root must come from the
    // update.
    c1->SetDirty(true);
    c->SetDirty(false);
    root.SetDirty(false);
    root.UpdateAnimationFlags();
    using S = SceneNode;
    EXPECT_EQ(a1x->GetStateFlags(), S::StateHasTracks | S::StateRunning);
    // A1 has no track of its own; both bits come from A1x.
    EXPECT_EQ(a1->GetStateFlags(), S::StateHasTracks | S::StateRunning);
    EXPECT_EQ(c->GetStateFlags(), S::StateHasTracks | S::StateDirty);  // the child's dirty bit too
    EXPECT_EQ(root.GetStateFlags(), S::StateHasTracks | S::StateRunning | S::StateDirty);
    EXPECT_EQ(b->GetStateFlags(), 0u);

    // Bits are only added: a stopped track leaves running set.
    a1x->GetTracks().Find(0)->Stop();
    root.UpdateAnimationFlags();
    EXPECT_EQ(a1x->GetStateFlags() & S::StateRunning, S::StateRunning);
}

TEST_F(SceneNodeTest, FaceWordsSetTheFacingAxes)
{
    struct Case
    {
        // The property is set here under "face" and under "Face" in FaceCameraTest; both take
        // effect.
        const char* face;  // null: no "Face" property
        bool x, y, z;
    };
    const Case cases[] = {
        {"XYZ", true, true, true}, {"xy", true, true, false}, {"Y", false, true, false},
        {"zX", true, false, true}, {"", false, false, false}, {nullptr, false, false, false},
    };
    const SearchPath searchPath;
    for (const Case& c : cases)
    {
        SceneNode node;
        if (c.face != nullptr)
            node.GetProperties().SetChildValue(String("face"), String(c.face));
        EXPECT_TRUE(node.SetupFromProperties(searchPath));
        EXPECT_EQ(node.FacesX(), c.x) << (c.face ? c.face : "(none)");
        EXPECT_EQ(node.FacesY(), c.y) << (c.face ? c.face : "(none)");
        EXPECT_EQ(node.FacesZ(), c.z) << (c.face ? c.face : "(none)");
    }
}

Vector3 Row(const Matrix& m, int row)
{
    // D3DX matrices hold the axes in rows 0 to 2 and the position in row 3.
    return Vector3(m.m[row][0], m.m[row][1], m.m[row][2]);
}

void ExpectNear(const Vector3& v, const Vector3& expected)
{
    EXPECT_NEAR(v.x, expected.x, 1e-5f);
    EXPECT_NEAR(v.y, expected.y, 1e-5f);
    EXPECT_NEAR(v.z, expected.z, 1e-5f);
}

Vector3 Normalized(Vector3 v)
{
    Vector3::Normalize(v, v);
    return v;
}

class FaceCameraTest : public ::testing::Test
{
protected:
    // The view direction (3, -4, 0) and the up (0.8, 0.6, 0) are at right angles: 3 * 0.8 - 4 *
    // 0.6 = 0.
    FaceCameraTest() { camera.SetView(Vector3(0, 10, 0), Vector3(3, -4, 0), Vector3(0.8f, 0.6f, 0)); }

    // A node facing by the words, at (5, 1, 5), scaled by 2 and rolled a
    // quarter turn about its own z.
    Matrix Faced(const char* face)
    {
        SceneNode node;
        node.GetProperties().SetChildValue(String("Face"), String(face));
        node.SetupFromProperties(SearchPath());
        // Rows: x axis (0, 2, 0), y axis (-2, 0, 0), z axis (0, 0, 2), position (5, 1, 5), that is
        // scale 2 with x turned onto y.
        Matrix world(D3DXMATRIX(0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 5, 1, 5, 1), Matrix::KindGeneral, 1);
        node.FaceCamera(camera, world);
        return world;
    }

    Camera camera;
};

TEST_F(FaceCameraTest, FullFacingLooksAlongTheCameraKeepingTheNodesOwnRotation)
{
    const Matrix world = Faced("XYZ");
    const Vector3 at = Normalized(Vector3(3, -4, 0));
    const Vector3 up(0.8f, 0.6f, 0);
    // The normalized view direction is (0.6, -0.8, 0); at scale 2 the z row becomes (1.2, -1.6,
    // 0).
    ExpectNear(Row(world, 2), 2 * at);  // the node's forward is the camera's
    ExpectNear(Row(world, 0), 2 * up);  // its rolled x axis lies along the camera's up
    ExpectNear(Row(world, 3), Vector3(5, 1, 5));
    EXPECT_EQ(world.valid, 1);
}

TEST_F(FaceCameraTest, VerticalFacingStaysUpright)
{
    // The view now points down, along (3, -4, 4); "XY" facing keeps only the horizontal part (3,
    // 0, 4), which normalizes to (0.6, 0, 0.8).
    camera.SetView(Vector3(0, 10, 0), Vector3(3, -4, 4), Vector3(0, 1, 0));
    const Matrix world = Faced("XY");
    ExpectNear(Row(world, 2), 2 * Normalized(Vector3(3, 0, 4)));  // horizontal
    ExpectNear(Row(world, 0), Vector3(0, 2, 0));                  // rolled x axis stays vertical
    ExpectNear(Row(world, 3), Vector3(5, 1, 5));
}

TEST_F(FaceCameraTest, OtherWordsRebuildFromTheNodesOwnAxes)
{
    for (const char* face : {"Z", "XZ", "Y"})
    {
        SceneNode node;
        node.GetProperties().SetChildValue(String("Face"), String(face));
        node.SetupFromProperties(SearchPath());
        // An identity world placed at (4, 5, 6); with these words FaceCamera is expected to give
        // the same rows back.
        Matrix world(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1), Matrix::KindGeneral, 1);
        node.FaceCamera(camera, world);
        for (int row = 0; row < 4; ++row)
            ExpectNear(Row(world, row), Row(Matrix(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1),
                                                   Matrix::KindGeneral, 1),
                                            row));
    }
}

TEST_F(FaceCameraTest, AWorldThatCannotBeTakenApartIsLeftAlone)
{
    SceneNode node;
    node.GetProperties().SetChildValue(String("Face"), String("XYZ"));
    node.SetupFromProperties(SearchPath());
    // Its axes are all zero, so there are no axes to rebuild from, and the whole matrix must come
    // back unchanged.
    const Matrix collapsed(D3DXMATRIX(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 8, 9, 1), Matrix::KindGeneral,
                           1);
    Matrix world = collapsed;
    node.FaceCamera(camera, world);
    EXPECT_EQ(static_cast<const D3DXMATRIX&>(world), static_cast<const D3DXMATRIX&>(collapsed));
}

TEST(SceneObjectTest, RenderablesDieWithTheirNodeOnceAndStayDisabled)
{
    int destroyed = 0;
    auto* renderable = new CountedRenderable(&destroyed);
    {
        SceneNode node;
        node.SetRenderable(renderable);
        EXPECT_EQ(node.GetRenderable(), renderable);
        EXPECT_FALSE(renderable->IsDisabled());
        // A second Disable is allowed and leaves the renderable disabled.
        renderable->Disable();
        renderable->Disable();
        EXPECT_TRUE(renderable->IsDisabled());

        Object* object = renderable;
        void* out = nullptr;
        // Cast fills out with the pointer to the SceneObject part, compared with a static_cast,
        // and fails for a type the object is not.
        EXPECT_TRUE(object->Cast(TypeRegistry::TypeId<SceneObject>(), out));
        EXPECT_EQ(out, static_cast<SceneObject*>(renderable));
        EXPECT_TRUE(object->Cast(TypeRegistry::TypeId<Object>(), out));
        EXPECT_FALSE(object->Cast(TypeRegistry::TypeId<SceneNode>(), out));
    }
    // Leaving the scope destroys the node, which destroyed the renderable exactly once.
    EXPECT_EQ(destroyed, 1);
}

TEST_F(SceneNodeTest, AddingANodeToItselfOrBelowItDoesNothing)
{
    // Each of these calls would make a node its own ancestor, so the tree is left as it was.
    root.AddChild(&root);
    a1x->AddChild(a);
    a->AddChild(a);
    EXPECT_EQ(root.GetChildren().count, 3);
    EXPECT_EQ(a->GetParent(), &root);
    EXPECT_EQ(a1x->GetChildren().count, 0);
    // A keeps only A1.
    EXPECT_EQ(a->GetChildren().count, 1);
    EXPECT_EQ(root.CountNodes(false, false, true), 7);
}

TEST_F(SceneNodeTest, AChildHasOneParent)
{
    c->AddChild(a1);  // still listed under A
    // Adding A1 to C takes it out of A's list; the tree still counts 7 nodes.
    EXPECT_EQ(a->FindChild(String("A1")), nullptr);
    EXPECT_EQ(c->FindChild(String("A1")), a1);
    EXPECT_EQ(a1->GetParent(), c);
    EXPECT_EQ(root.CountNodes(false, false, true), 7);

    // Lookup ignores case; a second removal finds nothing and returns false.
    EXPECT_TRUE(c->RemoveChild(String("a1")));
    EXPECT_FALSE(c->RemoveChild(String("a1")));
    EXPECT_EQ(a1->GetParent(), nullptr);
    std::unique_ptr<SceneNode> taken(a1);  // the caller owns a removed child

    // A child destroyed by hand leaves its parent's list.
    delete c1;
    // C1 was C's only child.
    EXPECT_EQ(c->GetChildren().count, 0);
}

TEST_F(SceneNodeTest, ANameTakenAgainReplacesTheListedChild)
{
    SceneNode* second = Node("b");
    // "b" takes the key of "B": B is detached (no parent) while the new node fills the same entry,
    // so the count stays 3.
    root.AddChild(second);
    EXPECT_EQ(root.FindChild(String("B")), second);
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(root.GetChildren().count, 3);
    EXPECT_EQ(WalkOrder(root), (Names{"C", "A", "b"}));  // the entry keeps its place

    // Renaming onto a taken name replaces the same way.
    c->SetName(String("A"));
    // The "A" entry now holds C, A is detached and the former "C" entry is gone, leaving 2
    // children.
    EXPECT_EQ(root.FindChild(String("A")), c);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(root.GetChildren().count, 2);
    // The fixture's root destroys the replaced A and B with their subtrees.
}

TEST(SceneNodeOwnershipTest, AReplacedChildDiesWithItsParentOnce)
{
    int destroyed[2] = {};
    SceneNode* first = Node("N");
    SceneNode* second = Node("n");
    first->SetRenderable(new CountedRenderable(&destroyed[0]));
    second->SetRenderable(new CountedRenderable(&destroyed[1]));
    auto parent = std::make_unique<SceneNode>();
    parent->AddChild(first);
    parent->AddChild(second);
    // The second node takes the entry, case aside, and the first loses its parent.
    EXPECT_EQ(parent->FindChild(String("N")), second);
    EXPECT_EQ(first->GetParent(), nullptr);

    // Kept by the parent, the replaced node cannot take the parent in.
    first->AddChild(parent.get());
    // The refusal keeps the parent from owning first while first owns the parent.
    EXPECT_EQ(first->GetChildren().count, 0);
    parent.reset();
    // The parent destroys both the listed node and the node it replaced, each once.
    EXPECT_EQ(destroyed[0], 1);
    EXPECT_EQ(destroyed[1], 1);
}

TEST(SceneNodeOwnershipTest, AReplacedChildPlacedElsewhereIsOwnedThereAlone)
{
    int destroyed = 0;
    SceneNode* first = Node("N");
    first->SetRenderable(new CountedRenderable(&destroyed));
    auto parent = std::make_unique<SceneNode>();
    auto other = std::make_unique<SceneNode>();
    parent->AddChild(first);
    // The second "N" replaces first in parent's list; parent still owns the new node.
    parent->AddChild(Node("N"));
    other->AddChild(first);
    EXPECT_EQ(first->GetParent(), other.get());
    parent.reset();
    // Once first has a new parent, destroying its old parent leaves it alive.
    EXPECT_EQ(destroyed, 0);
    other.reset();
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
