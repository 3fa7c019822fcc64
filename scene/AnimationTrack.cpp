/*
 * AnimationTrack maps a time through its flags, then evaluates its shared source, optionally
 * reusing its last sample. AnimationTrackSet owns tracks by id and multiplies their samples.
 * MapTime reads the cached source range, so SetSource or RefreshSourceRange must run before the
 * clamp or source-loop flags give sensible times.
 */
#include "scene/AnimationTrack.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/Clock.h"
#include "foundation/MathUtil.h"

void AnimationTrack::SetSource(SharedPtr<AnimationSource> source)
{
    source_ = std::move(source);
    // The cached sample belonged to the old source, so it is dropped before the new source is ever
    // sampled.
    cached_ = false;
    RefreshSourceRange();
}

bool AnimationTrack::RefreshSourceRange()
{
    // The range is zeroed first, so a failed read leaves (0, 0) rather than the previous source's
    // range.
    sourceStart_ = 0.0f;
    sourceEnd_ = 0.0f;
    float start = 0.0f;
    float end = 0.0f;
    if (!source_ || !source_->GetTimeRange(start, end))
        return false;
    sourceStart_ = start;
    sourceEnd_ = end;
    return true;
}

void AnimationTrack::SetLoopRange(float start, float end)
{
    loopStart_ = start;
    loopEnd_ = end;
}

void AnimationTrack::Start()
{
    playing_ = true;
    startTime_ = Clock::Now();
}

bool AnimationTrack::Sample(Matrix& out)
{
    if (!playing_)
        return SampleSource((flags_ & FlagLoopRange) != 0 ? loopStart_ : sourceStart_, out);
    const auto elapsed = static_cast<std::int64_t>(Clock::Now() - startTime_);
    // An elapsed clock value of 2500 at speed 2 gives 2500 x 2 x 0.001 = 5 seconds.
    const double seconds = static_cast<double>(elapsed) * speed_ * 0.001;
    return SampleSource(MapTime(seconds), out);
}

bool AnimationTrack::SampleAt(float time, Matrix& out)
{
    return SampleSource(MapTime(time), out);
}

float AnimationTrack::MapTime(double time) const
{
    // The flags are tested in a fixed order, so clamping wins over either loop flag. For example,
    // with source range 0..10, time 12 clamps to 10.
    if ((flags_ & FlagClamp) != 0)
        return static_cast<float>(std::min(std::max(time, double{sourceStart_}), double{sourceEnd_}));
    if ((flags_ & FlagLoopSource) != 0)
        return static_cast<float>(WrapInRange<double>(time, sourceStart_, sourceEnd_));
    if ((flags_ & FlagLoopRange) != 0)
        return static_cast<float>(WrapInRange<double>(time, loopStart_, loopEnd_));
    return static_cast<float>(time);
}

bool AnimationTrack::SampleSource(float time, Matrix& out)
{
    if (!source_)
        return false;
    if ((flags_ & FlagCacheSample) == 0)
        return source_->Evaluate(time, out);
    // A time within tolerance of the cached one reuses the sample: with tolerance 0.1, times 3.00
    // and 3.05 share one evaluation.
    if (cached_ && std::fabs(time - cachedTime_) < tolerance_)
    {
        out = cachedSample_;
        return true;
    }
    // The cache is marked invalid before evaluating into it, so a failed evaluation never leaves a
    // half-written sample marked as valid.
    cached_ = false;
    if (!source_->Evaluate(time, cachedSample_))
        return false;
    cachedTime_ = time;
    cached_ = true;
    out = cachedSample_;
    return true;
}

AnimationTrack& AnimationTrackSet::FindOrAdd(int id)
{
    if (AnimationTrack* track = Find(id))
        return *track;
    // New tracks go at the end of the list, wherever the cursor stands.
    tracks_.cursor = tracks_.first->prev;
    return *tracks_.Insert(id, new AnimationTrack)->value;
}

template <typename Sampler>
bool AnimationTrackSet::Combine(Matrix& out, Sampler sample)
{
    // out starts as identity, so samples multiply into it, and a set that yields nothing still
    // leaves identity with false.
    out = Matrix::Identity;
    if (tracks_.count == 0)
        return false;
    // The walk starts at the lowest id, the leftmost entry of the tree.
    auto* entry = tracks_.root;
    while (entry->left != nullptr)
        entry = entry->left;
    bool sampled = false;
    // After the leftmost entry, next follows the order of addition. A track without a sample is
    // skipped and leaves the product untouched.
    for (int i = 0; i < tracks_.count; ++i, entry = entry->next)
    {
        Matrix matrix;
        if (!sample(*entry->value, matrix))
            continue;
        out = Matrix::Multiply(out, matrix);
        sampled = true;
    }
    return sampled;
}

bool AnimationTrackSet::Evaluate(Matrix& out)
{
    return Combine(out, [](AnimationTrack& track, Matrix& matrix) { return track.Sample(matrix); });
}

bool AnimationTrackSet::EvaluateAt(float time, Matrix& out)
{
    return Combine(out,
                   [time](AnimationTrack& track, Matrix& matrix) { return track.SampleAt(time, matrix); });
}

void AnimationTrackSet::StartTrack(int id)
{
    ForTracks(id, [](AnimationTrack& track) { track.Start(); });
}

bool AnimationTrackSet::AnyPlaying() const
{
    const auto* entry = tracks_.first;
    for (int i = 0; i < tracks_.count; ++i, entry = entry->next)
    {
        if (entry->value->IsPlaying())
            return true;
    }
    return false;
}

bool AnimationTrackSet::GetTimeRange(float& start, float& end)
{
    bool found = false;
    ForTracks(AllTracks,
              [&](AnimationTrack& track)
              {
                  // Each track reads its source again, so ranges changed after SetSource are
                  // picked up; a track without a range is skipped. For example, ranges 0..5 and
                  // 2..8 give 0..8.
                  if (!track.RefreshSourceRange())
                      return;
                  start = found ? std::min(start, track.GetSourceStart()) : track.GetSourceStart();
                  end = found ? std::max(end, track.GetSourceEnd()) : track.GetSourceEnd();
                  found = true;
              });
    return found;
}
