#pragma once
// One named node of a scene tree: its placement (transform and object-offset
// transform), animation tracks, named animations and poses, material,
// properties, occlusion query and at most one renderable. Children are keyed
// by name without regard to letter case; the node owns them and its
// renderable.

#include <cstdint>
#include <vector>

#include "device/OcclusionQuery.h"
#include "foundation/AxisBox.h"
#include "foundation/Matrix.h"
#include "foundation/OrderedMap.h"
#include "foundation/PropertyNode.h"
#include "foundation/SharedPtr.h"
#include "foundation/Status.h"
#include "foundation/String.h"
#include "render/MaterialSet.h"
#include "scene/AnimationSource.h"
#include "scene/AnimationTrack.h"
#include "scene/Transform.h"

class Camera;
class SceneObject;
struct RenderItem;
class SearchPath;
class TraversalContext;

class SceneNode : public BoundingBox
{
public:
    // Bits of the options word.
    enum Option : std::uint32_t
    {
        OptionOcclusionCandidate = 1,  // the definition's name began with "~"
        OptionExplicitBounds = 4,      // the node has a "Bounds" box
    };
    // Bits of the state flags.
    enum State : std::uint32_t
    {
        StateDirty = 1,      // the transform changed since the last update
        StateRunning = 2,    // a track of the node or of its subtree is running
        StateHasTracks = 4,  // the node or its subtree has tracks
    };

    // Children by name, in the order added; walks start at the cursor.
    using ChildMap = OrderedMap<String, SceneNode*, NoCaseKeyOrder>;
    using AnimationMap = OrderedMap<String, SharedPtr<AnimationSource>>;
    using PoseMap = OrderedMap<String, SharedPtr<Transform>>;

    SceneNode();
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;
    // Destroys the children and the renderable; a node still listed under a
    // parent leaves the parent's children first.
    ~SceneNode() override;

    String GetName() const { return name_; }
    // With a parent the node is listed again under the new name (replacing a
    // sibling of that name, as AddChild does).
    void SetName(const String& name);
    const String& GetTypeName() const { return typeName_; }
    void SetTypeName(const String& typeName) { typeName_ = typeName; }
    int GetUserData() const { return userData_; }
    void SetUserData(int value) { userData_ = value; }
    ChildMap& GetChildren() { return children_; }
    const ChildMap& GetChildren() const { return children_; }
    SceneNode* GetParent() const { return parent_; }
    // Writes the parent link only; AddChild and RemoveChild keep the map and
    // the link in step.
    void SetParent(SceneNode* parent) { parent_ = parent; }
    Flags& GetOptions() { return options_; }
    std::uint32_t GetStateFlags() const { return stateFlags_; }
    PropertyNode& GetProperties() { return properties_; }
    AnimationTrackSet& GetTracks() { return tracks_; }
    AxisBox& GetExplicitBounds() { return explicitBounds_; }
    SceneObject* GetRenderable() const { return renderable_; }
    // Takes ownership of renderable (null for none). The renderable held
    // before is not destroyed: whoever replaces it takes it back.
    void SetRenderable(SceneObject* renderable)
    {
        renderable_ = renderable;
        ForgetRenderableCount();
    }
    MaterialSet& GetMaterial() { return material_; }
    PoseMap& GetPoses() { return nodePoses_; }
    OcclusionQuery& GetOcclusionQuery() { return occlusionQuery_; }
    const Matrix& GetSkinMatrix() const { return skinMatrix_; }
    void SetBoneOffset(const Matrix& offset) { boneOffset_ = offset; }
    // Facing flags as set from the "Face" property.
    bool FacesX() const { return faceX_; }
    bool FacesY() const { return faceY_; }
    bool FacesZ() const { return faceZ_; }

    // The node's placement relative to its parent; markDirty first marks the
    // node and its ancestors dirty.
    Transform& GetTransform(bool markDirty);
    // The renderable's offset from the node, likewise.
    Transform& GetObjectTransform(bool markDirty);
    // true: sets the dirty bit on the node and every ancestor; false: clears
    // it on this node only.
    void SetDirty(bool dirty);

    // Lists child under its name, right after the cursor (a sibling of the
    // same name is replaced in the list but stays owned here, unlisted, until
    // this node dies), and becomes its parent. A child still listed under
    // another parent is taken from it first. Adding the node itself or one of
    // its ancestors does nothing.
    void AddChild(SceneNode* child);
    // Unlists the child of that name and clears its parent; the caller owns
    // it now. False when there is none.
    bool RemoveChild(const String& name);
    SceneNode* FindChild(const String& name) const;
    // Depth first, this node first, then each child's subtree in walk order.
    // A match leaves the cursor of every map on its way on the child that led
    // to it. Null when absent.
    SceneNode* FindByName(const String& name);
    // Nodes of the subtree that are bones (with bones), have a renderable
    // (with renderables), or any node (with all).
    int CountNodes(bool bones, bool renderables, bool all) const;

    // Inserts or replaces a named animation (shared).
    void AddAnimation(const String& name, SharedPtr<AnimationSource> animation);
    // Inserts or replaces the named node pose and object pose (either may be null).
    void AddPose(const String& name, SharedPtr<Transform> nodePose, SharedPtr<Transform> objectPose);
    // Copies the named pose into the transforms; a node pose without an
    // object pose resets the object transform. The dirty bit is not touched.
    void ApplyPose(const String& name, bool recursive);
    // Gives the track of that id (made when missing) the named animation as
    // its source and stops it; nothing when the node has no such animation.
    void BindAnimation(int trackId, const String& name, bool recursive);

    // Track operations on the track of that id, or on every track with -1; a
    // missing id changes nothing; recursive repeats them over the subtree.
    void StartTracks(int trackId, bool recursive);
    void SetTrackSpeed(int trackId, float speed, bool recursive);
    void SetTrackFlags(int trackId, std::uint32_t flags, bool recursive);
    void SetTrackRange(int trackId, float start, float end, bool recursive);
    void SetTrackTolerance(int trackId, float tolerance, bool recursive);
    // The union of the track ranges of the subtree; false when none has one.
    bool GetAnimationRange(float& start, float& end);
    // Over the subtree, children first: adds has-tracks and running from the
    // node's own tracks and every bit of its children's state flags. Bits are
    // only ever added.
    void UpdateAnimationFlags();

    // Node set-up from the properties: the facing axes from "Face"; with
    // "NodeType" "ParticleEmitter" a particle emitter (its texture found
    // through the search path) becomes the node's renderable, destroying the
    // one it held, and "NoCull" is set to 1. True.
    bool SetupFromProperties(const SearchPath& searchPath);
    // Runs the update pass over the subtree with a default context (the
    // application calls it on the main root after loading). True.
    virtual bool UpdateSubtree();
    // The draw pass: with the context's update-first set, the update pass
    // first; then frustum and occlusion culling, world, facing and bone
    // matrices, and a render item for each visible renderable, queued or
    // drawn at once. Always true.
    bool Draw(TraversalContext& context);
    // The update pass: local matrices of moving nodes and subtree boxes in
    // the parent's space. Still subtrees are skipped and keep their boxes.
    void Update(TraversalContext& context);
    // local = track matrix x transform and object local = object transform x
    // local, at most once per pass.
    void UpdateLocalMatrices(TraversalContext& context);

    // The object world matrix the draw pass writes.
    const Matrix& GetObjectWorldMatrix() const { return objectWorld_; }

    // Calls visit on each child in walk order: from the cursor, once around.
    template <typename Visit>
    void ForEachChild(Visit visit) const
    {
        auto* entry = children_.cursor;
        for (int i = 0; i < children_.count; ++i, entry = entry->next)
            visit(*entry->value);
    }

    // Turns world (the node's object world matrix) to face the camera: about
    // the vertical only with facing X and Y, fully with X, Y and Z. The node's
    // own rotation and scale act first. A world matrix that cannot be taken
    // apart is left as it is.
    void FaceCamera(const Camera& camera, Matrix& world);

private:
    template <typename Action>
    void ForTracks(int trackId, bool recursive, Action action);
    // Nodes with a renderable in the subtree, plus one: what a culled or
    // counted subtree adds to the statistics.
    int CountForStatistics() const { return RenderablesInSubtree() + 1; }
    // CountNodes (false, true, false), kept between passes so that culled
    // subtrees are not walked for the statistics every frame; forgotten by
    // this node and its ancestors whenever the subtree or a renderable changes.
    int RenderablesInSubtree() const;
    void ForgetRenderableCount();
    bool IsSkippedByUpdate(const TraversalContext& context) const;
    // The subtree's box in the node's own space, from the renderable (moved
    // by the object transform) and the updated children; false when there is
    // none.
    bool GatherBox(TraversalContext& context, AxisBox& out);
    bool IsOccluded(TraversalContext& context, bool queryWanted, const AxisBox& worldBox);
    // The item for this node: an occlusion proxy when occluded, else the
    // renderable with its material, world, flags and lights.
    void FillItem(TraversalContext& context, bool occluded, bool queryWanted, const AxisBox& worldBox,
                  RenderItem& item);
    void EmitItem(TraversalContext& context, bool occluded, bool queryWanted, const AxisBox& worldBox);

    // True when node is this node or lies below it, listed or kept as replaced.
    bool IsInSubtree(const SceneNode* node) const;
    // Unlists this node from its parent, or from the node that keeps it as a
    // replaced child; afterwards it has neither.
    void Detach();
    void ForgetReplaced(SceneNode* node);

    AnimationTrackSet tracks_;
    Flags options_;
    PropertyNode properties_;
    std::uint32_t stateFlags_ = StateDirty;
    AxisBox explicitBounds_;
    OcclusionQuery occlusionQuery_;
    int userData_ = 0;
    ChildMap children_;
    SceneNode* parent_ = nullptr;
    String name_;
    String typeName_;
    AnimationMap animations_;
    PoseMap nodePoses_;
    PoseMap objectPoses_;
    Transform transform_;
    Matrix objectWorld_;
    Matrix local_;
    Matrix objectLocal_;
    Matrix boneOffset_;
    Matrix skinMatrix_;
    Transform objectTransform_;
    MaterialSet material_;
    SceneObject* renderable_ = nullptr;
    bool faceX_ = false;
    bool faceY_ = false;
    bool faceZ_ = false;
    // The pass in which the local matrices were last computed.
    std::uint64_t localMatricesPass_ = 0;
    // Nodes with a renderable in the subtree; -1 until counted. Whenever it
    // is -1, so is every ancestor's.
    mutable int renderableCount_ = -1;
    // Children replaced under a name they shared: owned, no longer listed.
    std::vector<SceneNode*> replaced_;
    // The node that keeps this one as a replaced child, or null.
    SceneNode* keeper_ = nullptr;
};
