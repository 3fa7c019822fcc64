/*
 * Keys live in an ordered ring by time, and each segment between neighbouring keys is built on
 * first use and cached under its first key's time. Setting a key drops the cached segments around
 * it. Evaluation finds the keys around the time, gives a key's own value at a key or beyond either
 * end, and otherwise evaluates the cached segment. The position, scale and rotation tracks turn
 * that value into a translation, scaling or rotation matrix.
 */
#include "scene/KeyTrack.h"

#include <cmath>

#include "foundation/TypeRegistry.h"

template <typename Segment>
void KeyTrack<Segment>::SetKey(const AnimationKey& key)
{
    if (!std::isfinite(key.time))
        return;
    keys_.Insert(key.time, key);
    // This runs after the insert. For a new time, Find would otherwise miss the key and leave
    // cached the stale segment that spanned its place.
    InvalidateSegments(key.time);
}

template <typename Segment>
void KeyTrack<Segment>::InvalidateSegments(float time)
{
    const KeyEntry* key = keys_.Find(time);
    if (key == nullptr)
        return;
    // The segment starting at this key uses it as first key. The one starting at the previous key
    // uses it as second key, the one starting two keys back uses it as its after key, and the one
    // starting at the next key uses it as its before key.
    segments_.Erase(key->key);
    // The ring wraps from the last key to the first: stop at either end.
    if (key != keys_.first)
    {
        const KeyEntry* previous = key->prev;
        segments_.Erase(previous->key);
        if (previous != keys_.first)
            segments_.Erase(previous->prev->key);
    }
    if (key->next != keys_.first)
        segments_.Erase(key->next->key);
}

template <typename Segment>
void KeyTrack<Segment>::Clear()
{
    keys_.Clear();
    segments_.Clear();
}

template <typename Segment>
bool KeyTrack<Segment>::GetKeyTimeRange(float& first, float& last) const
{
    if (keys_.count == 0)
        return false;
    first = keys_.first->key;
    // The ring wraps, so the first key's prev is the last key; with a single key both times are
    // equal.
    last = keys_.first->prev->key;
    return true;
}

template <typename Segment>
bool KeyTrack<Segment>::EvaluateValue(float time, Value& out)
{
    if (keys_.count == 0)
        return false;
    KeyEntry* before = nullptr;
    KeyEntry* after = nullptr;
    keys_.FindBounds(time, before, after);
    if (before == nullptr || after == nullptr || before == after)
    {
        // At a key, or beyond either end: the key's own value.
        out = Segment::KeyValue((before != nullptr ? before : after)->value);
        return true;
    }
    out = SegmentFrom(before, after).Evaluate(time, (flags_ & FlagLinear) != 0);
    return true;
}

template <typename Segment>
const Segment& KeyTrack<Segment>::SegmentFrom(const KeyEntry* first, const KeyEntry* second)
{
    if (const auto* cached = segments_.Find(first->key))
        return cached->value;
    // The first key has no before and the last key no after, since otherwise the ring would wrap
    // to the far end.
    const AnimationKey* before = first != keys_.first ? &first->prev->value : nullptr;
    const AnimationKey* after = second->next != keys_.first ? &second->next->value : nullptr;
    return segments_.Insert(first->key, Segment::Build(before, first->value, second->value, after))->value;
}

template <typename Segment>
bool KeyTrack<Segment>::Evaluate(float, Matrix&)
{
    return false;
}

template <typename Segment>
bool KeyTrack<Segment>::GetTimeRange(float& start, float& end)
{
    return GetKeyTimeRange(start, end);
}

template <typename Segment>
bool KeyTrack<Segment>::Cast(int typeId, void*& out)
{
    return CastIfType(this, typeId, out) || Object::Cast(typeId, out);
}

template class KeyTrack<VectorSegment>;
template class KeyTrack<RotationSegment>;

bool PositionTrack::Evaluate(float time, Matrix& out)
{
    Vector3 position;
    if (!EvaluateVector(time, position))
        return false;
    D3DXMatrixTranslation(&out, position.x, position.y, position.z);
    out.kind = Matrix::KindTranslation;
    out.valid = 1;
    return true;
}

bool PositionTrack::Cast(int typeId, void*& out)
{
    return CastIfType(this, typeId, out) || VectorKeyTrack::Cast(typeId, out);
}

bool ScaleTrack::Evaluate(float time, Matrix& out)
{
    Vector3 scale;
    if (!EvaluateVector(time, scale))
        return false;
    D3DXMatrixScaling(&out, scale.x, scale.y, scale.z);
    out.kind = Matrix::KindScale;
    out.valid = 1;
    return true;
}

bool ScaleTrack::Cast(int typeId, void*& out)
{
    return CastIfType(this, typeId, out) || VectorKeyTrack::Cast(typeId, out);
}

bool RotationTrack::Evaluate(float time, Matrix& out)
{
    Quaternion rotation;
    if (!EvaluateRotation(time, rotation))
        return false;
    D3DXMatrixRotationQuaternion(&out, &rotation);
    out.kind = Matrix::KindGeneral;
    out.valid = 1;
    return true;
}

bool RotationTrack::Cast(int typeId, void*& out)
{
    return CastIfType(this, typeId, out) || RotationKeyTrack::Cast(typeId, out);
}
