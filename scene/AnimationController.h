#pragma once
// Sources made of other sources: a group multiplies its children's samples,
// and a controller is the group of a node's scale, rotation and position
// tracks.

#include "foundation/List.h"
#include "scene/AnimationSource.h"
#include "scene/KeyTrack.h"

// The children are not owned; they are evaluated in the order added.
class AnimationGroup : public virtual AnimationSource
{
public:
    void Add(AnimationSource* child) { children_.Push(child); }
    int GetChildCount() const { return children_.Count(); }

    // The product of the children's samples in list order (the first sample
    // applied first); false when no child gave one (out untouched).
    bool Evaluate(float time, Matrix& out) override;
    // The union of the children's ranges; false when no child has one.
    bool GetTimeRange(float& start, float& end) override;
    bool Cast(int typeId, void*& out) override;

private:
    List<AnimationSource*> children_;
};

// Scale x rotation x translation from three key tracks, which loaders fill
// through the accessors. A track without keys contributes nothing.
class AnimationController : public AnimationGroup
{
public:
    AnimationController();
    AnimationController(const AnimationController&) = delete;
    AnimationController& operator=(const AnimationController&) = delete;

    ScaleTrack& GetScaleTrack() { return scale_; }
    RotationTrack& GetRotationTrack() { return rotation_; }
    PositionTrack& GetPositionTrack() { return position_; }

    bool Cast(int typeId, void*& out) override;

private:
    ScaleTrack scale_;
    RotationTrack rotation_;
    PositionTrack position_;
};
