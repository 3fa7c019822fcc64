/*
 * Keeps a scene node's tree links and per-node animation state consistent. Children are listed by
 * name, and a replaced sibling is kept owned, unlisted, with a keeper link. Detach clears the
 * parent and keeper links together, a cached renderable count is forgotten up the ancestor chain,
 * and the dirty bit spreads upward. Poses, animation binding and track operations can repeat over
 * the subtree, always through ForEachChild. That walk starts at the map cursor, which FindByName
 * moves.
 */
#include "scene/SceneNode.h"

#include "render/Camera.h"
#include "scene/ParticleEmitter.h"
#include "scene/SceneObject.h"

namespace
{

void CopyPose(const Transform& pose, Transform& target)
{
    const Vector3& position = pose.GetPosition();
    const Vector3& direction = pose.GetDirection();
    const Vector3& up = pose.GetUp();
    const Vector3& scale = pose.GetScale();
    target.SetPosition(position.x, position.y, position.z);
    target.SetDirection(direction.x, direction.y, direction.z);
    target.SetUp(up.x, up.y, up.z);
    target.SetScale(scale.x, scale.y, scale.z);
    target.SetBaseMatrix(pose.GetBaseMatrix());
}

}  // namespace

SceneNode::SceneNode() = default;

SceneNode::~SceneNode()
{
    // Leaves the parent's map or the keeper's replaced list first, so neither holds a pointer to
    // this node once it is freed.
    Detach();
    animations_.Clear();
    // The children are unlisted first, so that none of them reaches back
    // into a map that is being emptied.
    std::vector<SceneNode*> children;
    children.reserve(static_cast<std::size_t>(children_.count));
    ForEachChild([&](SceneNode& child) { children.push_back(&child); });
    children_.Clear();
    for (SceneNode* child : children)
    {
        // With parent_ cleared, the child's own Detach in its destructor finds nothing to unlist,
        // since children_ is already empty.
        child->parent_ = nullptr;
        delete child;
    }
    for (SceneNode* child : replaced_)
    {
        // Clearing keeper_ stops the child's Detach from calling ForgetReplaced, which would erase
        // from replaced_ while this loop walks it.
        child->keeper_ = nullptr;
        delete child;
    }
    replaced_.clear();
    delete renderable_;
}

void SceneNode::SetName(const String& name)
{
    SceneNode* parent = parent_;
    if (parent == nullptr)
    {
        name_ = name;
        return;
    }
    // The map is keyed by the old name, so the node is unlisted before renaming and listed again
    // under the new name; AddChild may then set a same-named sibling aside as replaced.
    Detach();
    name_ = name;
    parent->AddChild(this);
}

Transform& SceneNode::GetTransform(bool markDirty)
{
    if (markDirty)
        SetDirty(true);
    return transform_;
}

Transform& SceneNode::GetObjectTransform(bool markDirty)
{
    if (markDirty)
        SetDirty(true);
    return objectTransform_;
}

void SceneNode::SetDirty(bool dirty)
{
    if (!dirty)
    {
        stateFlags_ &= ~static_cast<std::uint32_t>(StateDirty);
        return;
    }
    // Marking upward keeps IsSkippedByUpdate from skipping any ancestor on the way down to this
    // node.
    for (SceneNode* node = this; node != nullptr; node = node->parent_)
        node->stateFlags_ |= StateDirty;
}

void SceneNode::AddChild(SceneNode* child)
{
    // A node that owns this one, directly or further up, would end up owning
    // itself: walks would never end and the tree would be destroyed twice.
    if (child == nullptr || child->IsInSubtree(this))
        return;
    // Needed even when child is already listed here under its name: otherwise the Find below would
    // hit child itself and move it into replaced_.
    child->Detach();
    if (const auto* entry = children_.Find(child->name_))
    {
        // The previous holder of the name is not deleted; with keeper_ set it is destroyed with
        // this node, or leaves replaced_ through Detach if it is added elsewhere.
        SceneNode* previous = entry->value;
        previous->parent_ = nullptr;
        previous->keeper_ = this;
        replaced_.push_back(previous);
    }
    children_.Insert(child->name_, child);
    child->parent_ = this;
    ForgetRenderableCount();
}

bool SceneNode::RemoveChild(const String& name)
{
    const auto* entry = children_.Find(name);
    if (entry == nullptr)
        return false;
    SceneNode* child = entry->value;
    children_.Erase(name);
    child->parent_ = nullptr;
    ForgetRenderableCount();
    return true;
}

SceneNode* SceneNode::FindChild(const String& name) const
{
    return children_.Get(name);
}

SceneNode* SceneNode::FindByName(const String& name)
{
    if (String::CompareNoCase(name_, name) == 0)
        return this;
    // Example: children A, B, C with the cursor on A and the match under C; the cursor moves to C,
    // and later walks visit C, A, B.
    auto* entry = children_.cursor;
    for (int i = 0; i < children_.count; ++i, entry = entry->next)
    {
        if (SceneNode* found = entry->value->FindByName(name))
        {
            children_.cursor = entry;
            return found;
        }
    }
    return nullptr;
}

int SceneNode::RenderablesInSubtree() const
{
    // A cached value is reused until ForgetRenderableCount sets it back to -1.
    if (renderableCount_ < 0)
    {
        int count = renderable_ != nullptr ? 1 : 0;
        ForEachChild([&](const SceneNode& child) { count += child.RenderablesInSubtree(); });
        renderableCount_ = count;
    }
    return renderableCount_;
}

void SceneNode::ForgetRenderableCount()
{
    // The climb stops at the first ancestor already at -1, since every ancestor of such a node is
    // -1 too. Example: grandparent 3, parent -1, node 2 gives node -1 and stops at the parent.
    for (SceneNode* node = this; node != nullptr && node->renderableCount_ >= 0; node = node->parent_)
        node->renderableCount_ = -1;
}

int SceneNode::CountNodes(bool bones, bool renderables, bool all) const
{
    // With all set, every node counts once, whatever the other two flags say.
    const bool counted = (bones && typeName_ == "Bone") || (renderables && renderable_ != nullptr) || all;
    int count = counted ? 1 : 0;
    ForEachChild([&](const SceneNode& child) { count += child.CountNodes(bones, renderables, all); });
    return count;
}

void SceneNode::AddAnimation(const String& name, SharedPtr<AnimationSource> animation)
{
    animations_.Insert(name, animation);
}

void SceneNode::AddPose(const String& name, SharedPtr<Transform> nodePose, SharedPtr<Transform> objectPose)
{
    nodePoses_.Insert(name, nodePose);
    objectPoses_.Insert(name, objectPose);
}

void SceneNode::ApplyPose(const String& name, bool recursive)
{
    const auto* nodePose = nodePoses_.Find(name);
    // A pose entry holding null acts as if the name were missing.
    const bool applied = nodePose != nullptr && nodePose->value;
    if (applied)
        CopyPose(*nodePose->value, transform_);
    const auto* objectPose = objectPoses_.Find(name);
    if (objectPose != nullptr && objectPose->value)
        CopyPose(*objectPose->value, objectTransform_);
    else if (applied)
        objectTransform_.Reset();
    if (recursive)
        ForEachChild([&](SceneNode& child) { child.ApplyPose(name, true); });
}

void SceneNode::BindAnimation(int trackId, const String& name, bool recursive)
{
    if (const auto* animation = animations_.Find(name))
    {
        AnimationTrack& track = tracks_.FindOrAdd(trackId);
        track.SetSource(animation->value);
        track.Stop();
    }
    if (recursive)
        ForEachChild([&](SceneNode& child) { child.BindAnimation(trackId, name, true); });
}

template <typename Action>
void SceneNode::ForTracks(int trackId, bool recursive, Action action)
{
    tracks_.ForTracks(trackId, action);
    if (recursive)
        ForEachChild([&](SceneNode& child) { child.ForTracks(trackId, true, action); });
}

void SceneNode::StartTracks(int trackId, bool recursive)
{
    ForTracks(trackId, recursive, [](AnimationTrack& track) { track.Start(); });
}

void SceneNode::SetTrackSpeed(int trackId, float speed, bool recursive)
{
    ForTracks(trackId, recursive, [speed](AnimationTrack& track) { track.SetSpeed(speed); });
}

void SceneNode::SetTrackFlags(int trackId, std::uint32_t flags, bool recursive)
{
    ForTracks(trackId, recursive, [flags](AnimationTrack& track) { track.SetFlags(flags); });
}

void SceneNode::SetTrackRange(int trackId, float start, float end, bool recursive)
{
    ForTracks(trackId, recursive, [start, end](AnimationTrack& track) { track.SetLoopRange(start, end); });
}

void SceneNode::SetTrackTolerance(int trackId, float tolerance, bool recursive)
{
    ForTracks(trackId, recursive, [tolerance](AnimationTrack& track) { track.SetTolerance(tolerance); });
}

bool SceneNode::GetAnimationRange(float& start, float& end)
{
    // The node's own tracks decide the starting range; only children that report a range are
    // united into it.
    bool found = tracks_.GetTimeRange(start, end);
    ForEachChild(
        [&](SceneNode& child)
        {
            float childStart = 0.0f;
            float childEnd = 0.0f;
            if (child.GetAnimationRange(childStart, childEnd))
                UniteTimeRanges(found, start, end, childStart, childEnd);
        });
    return found;
}

void SceneNode::UpdateAnimationFlags()
{
    // Children are updated first so that their flags are current before they are OR-ed in below.
    // That includes their StateDirty bits.
    ForEachChild([](SceneNode& child) { child.UpdateAnimationFlags(); });
    if (tracks_.Count() > 0)
        stateFlags_ |= StateHasTracks;
    if (tracks_.AnyPlaying())
        stateFlags_ |= StateRunning;
    ForEachChild([this](const SceneNode& child) { stateFlags_ |= child.stateFlags_; });
}

bool SceneNode::SetupFromProperties(const SearchPath& searchPath)
{
    String face;
    if (properties_.GetChildValue(String("Face"), face))
    {
        // Letters are looked for anywhere in the value, without regard to case. Example: "xy" sets
        // X and Y and clears Z.
        faceX_ = face.FindNoCase(String("X")) >= 0;
        faceY_ = face.FindNoCase(String("Y")) >= 0;
        faceZ_ = face.FindNoCase(String("Z")) >= 0;
    }
    String nodeType;
    if (properties_.GetChildValue(String("NodeType"), nodeType) && nodeType == "ParticleEmitter")
        ParticleEmitter::SetUp(*this, searchPath);
    return true;
}

void SceneNode::FaceCamera(const Camera& camera, Matrix& world)
{
    Vector3 position;
    Vector3 forward;
    Vector3 up;
    Vector3 scale;
    // Position, forward, up and scale are taken from the incoming matrix. The new frame below is
    // built from that position.
    if (!Matrix::Decompose(world, position, forward, up, scale))
        return;
    // Any other combination of flags, such as Z alone, keeps the decomposed forward and up.
    if (faceX_ && faceY_ && faceZ_)
    {
        forward = camera.GetAt();
        up = camera.GetUp();
    }
    else if (faceX_ && faceY_)
    {
        // Turning about the vertical only: the camera's heading, flattened.
        const Vector3 at = camera.GetAt();
        forward = Vector3(at.x, 0.0f, at.z);
        up = Vector3(0.0f, 1.0f, 0.0f);
    }
    const Matrix frame = Matrix::FromFrame(position, forward, up);
    // Only the translation row is cleared, so rotation and scale remain in world before the frame
    // is applied.
    world.m[3][0] = 0.0f;
    world.m[3][1] = 0.0f;
    world.m[3][2] = 0.0f;
    world = Matrix::Multiply(world, frame);
}

bool SceneNode::IsInSubtree(const SceneNode* node) const
{
    // Replaced children are owned by their keeper, so ownership climbs through keepers too.
    for (; node != nullptr; node = node->parent_ != nullptr ? node->parent_ : node->keeper_)
    {
        if (node == this)
            return true;
    }
    return false;
}

void SceneNode::Detach()
{
    if (parent_ != nullptr)
    {
        // The name may now list another node, since SetParent writes only the link, so an entry is
        // erased only when it holds this node.
        if (const auto* entry = parent_->children_.Find(name_); entry != nullptr && entry->value == this)
            parent_->children_.Erase(name_);
        parent_->ForgetRenderableCount();
        parent_ = nullptr;
    }
    if (keeper_ != nullptr)
    {
        keeper_->ForgetReplaced(this);
        keeper_ = nullptr;
    }
}

void SceneNode::ForgetReplaced(SceneNode* node)
{
    // Removes every occurrence of node; a node not in the list leaves it unchanged.
    std::erase(replaced_, node);
}
