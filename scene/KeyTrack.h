#pragma once
// Tracks of time-stamped keys, evaluated at any time by interpolating between
// the two keys around it. A track of vector keys serves positions and scales,
// a track of rotation keys rotations. Each segment's coefficients are built
// on first use and kept until a key nearby changes.

#include <concepts>
#include <cstdint>

#include "foundation/OrderedMap.h"
#include "scene/AnimationKey.h"
#include "scene/AnimationSource.h"
#include "scene/KeySegment.h"

template <typename Segment>
class KeyTrack : public virtual AnimationSource
{
public:
    using Value = typename Segment::Value;
    using KeyMap = OrderedMap<float, AnimationKey>;

    // Interpolate without the spline: straight lines, plain slerp.
    static constexpr std::uint32_t FlagLinear = 4;

    KeyTrack() : keys_(true), segments_(true) {}

    std::uint32_t GetFlags() const { return flags_; }
    void SetFlags(std::uint32_t flags) { flags_ = flags; }

    // Stores a copy of the key under its time, replacing a key of the same
    // time, and drops the segments that depended on the old one. A key whose
    // time is not finite is ignored: it would match any key or stretch the
    // track's range without end.
    void SetKey(const AnimationKey& key);
    // Drops the cached segments that depend on the key at time: those starting
    // at it, at the two keys before it and at the key after it. Nothing when
    // no key has that time.
    void InvalidateSegments(float time);
    // Drops every cached segment; they are built again on use.
    void DropSegments() { segments_.Clear(); }
    // Removes every key and every cached segment.
    void Clear();

    const KeyMap& GetKeys() const { return keys_; }
    int GetKeyCount() const { return keys_.count; }
    // The times of the first and the last key; false for an empty track.
    bool GetKeyTimeRange(float& first, float& last) const;

    // The value at time: a key's own value at its time and beyond the ends,
    // else the segment between the keys around it. False only when there are
    // no keys (out untouched).
    // Member templates, so that an explicit instantiation of the track leaves
    // out the one that does not fit its value type (clang instantiates every
    // plain member, constrained or not).
    template <typename V = Value>
        requires std::same_as<V, Vector3>
    bool EvaluateVector(float time, Vector3& out)
    {
        return EvaluateValue(time, out);
    }
    template <typename V = Value>
        requires std::same_as<V, Quaternion>
    bool EvaluateRotation(float time, Quaternion& out)
    {
        return EvaluateValue(time, out);
    }

    // A plain key track yields no matrix; the tracks below do.
    bool Evaluate(float time, Matrix& out) override;
    // The key time range.
    bool GetTimeRange(float& start, float& end) override;
    bool Cast(int typeId, void*& out) override;

private:
    using KeyEntry = typename KeyMap::Node;

    bool EvaluateValue(float time, Value& out);
    const Segment& SegmentFrom(const KeyEntry* first, const KeyEntry* second);

    std::uint32_t flags_ = 0;
    KeyMap keys_;
    OrderedMap<float, Segment> segments_;  // by the time of the segment's first key
};

extern template class KeyTrack<VectorSegment>;
extern template class KeyTrack<RotationSegment>;

using VectorKeyTrack = KeyTrack<VectorSegment>;
using RotationKeyTrack = KeyTrack<RotationSegment>;

// A position track: the translation to the evaluated vector (kind 6).
class PositionTrack : public VectorKeyTrack
{
public:
    bool Evaluate(float time, Matrix& out) override;
    bool Cast(int typeId, void*& out) override;
};

// A scale track: the scaling by the evaluated vector (kind 5).
class ScaleTrack : public VectorKeyTrack
{
public:
    bool Evaluate(float time, Matrix& out) override;
    bool Cast(int typeId, void*& out) override;
};

// A rotation track: the rotation of the evaluated quaternion (kind 0).
class RotationTrack : public RotationKeyTrack
{
public:
    bool Evaluate(float time, Matrix& out) override;
    bool Cast(int typeId, void*& out) override;
};
