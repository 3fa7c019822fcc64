#pragma once
// Playing a source over time: an AnimationTrack turns the clock into the
// source's time with a speed, clamps or loops it, and can reuse its last
// sample; a node keeps its tracks in an AnimationTrackSet and multiplies
// their samples into its local matrix.

#include <cstdint>

#include "foundation/Matrix.h"
#include "foundation/OrderedMap.h"
#include "foundation/SharedPtr.h"
#include "scene/AnimationSource.h"

class AnimationTrack
{
public:
    enum Flag : std::uint32_t
    {
        FlagLoopSource = 0x2,   // loop over the source's range
        FlagLoopRange = 0x4,    // loop over the loop range, and start there
        FlagClamp = 0x8,        // clamp to the source's range
        FlagCacheSample = 0x10  // reuse the last sample within the tolerance
    };

    AnimationTrack() = default;
    AnimationTrack(const AnimationTrack&) = delete;
    AnimationTrack& operator=(const AnimationTrack&) = delete;

    // Shares source (null for none), drops the cached sample and reads the
    // source's range, (0, 0) when it has none.
    void SetSource(SharedPtr<AnimationSource> source);
    const SharedPtr<AnimationSource>& GetSource() const { return source_; }
    // Reads the source's range again; false (range (0, 0)) when there is no
    // source or it covers no times.
    bool RefreshSourceRange();

    void SetFlags(std::uint32_t flags) { flags_ = flags; }
    std::uint32_t GetFlags() const { return flags_; }
    void SetLoopRange(float start, float end);
    void SetSpeed(float speed) { speed_ = speed; }
    float GetSpeed() const { return speed_; }
    void SetTolerance(float tolerance) { tolerance_ = tolerance; }
    float GetTolerance() const { return tolerance_; }
    float GetSourceStart() const { return sourceStart_; }
    float GetSourceEnd() const { return sourceEnd_; }
    float GetLoopStart() const { return loopStart_; }
    float GetLoopEnd() const { return loopEnd_; }

    // Plays from now on the clock.
    void Start();
    void Stop() { playing_ = false; }
    bool IsPlaying() const { return playing_; }

    // The source's sample at the clock's time: the seconds since Start times
    // the speed, clamped or wrapped by the flags; a stopped track samples the
    // start of its range (of the loop range with FlagLoopRange). False
    // without a source or when the source has no sample.
    bool Sample(Matrix& out);
    // The same at a given time, clamped or wrapped by the flags whether the
    // track plays or not.
    bool SampleAt(float time, Matrix& out);

private:
    // time mapped by the flags, computed in double so that times far from the
    // start keep their fraction, then stored as a float.
    float MapTime(double time) const;
    bool SampleSource(float time, Matrix& out);

    std::uint32_t flags_ = 0;
    SharedPtr<AnimationSource> source_;
    float sourceStart_ = 0.0f;
    float sourceEnd_ = 0.0f;
    float loopStart_ = 0.0f;
    float loopEnd_ = 0.0f;
    float speed_ = 1.0f;
    std::uint64_t startTime_ = 0;
    bool playing_ = false;
    Matrix cachedSample_;
    float cachedTime_ = 0.0f;
    float tolerance_ = 0.1f;
    bool cached_ = false;
};

// A node's tracks by id; the set owns them.
class AnimationTrackSet
{
public:
    // -1 selects every track in the operations that take an id.
    static constexpr int AllTracks = -1;

    AnimationTrackSet() = default;
    AnimationTrackSet(const AnimationTrackSet&) = delete;
    AnimationTrackSet& operator=(const AnimationTrackSet&) = delete;
    ~AnimationTrackSet() { tracks_.ClearDeletingValues(); }

    // The track of that id, or null.
    AnimationTrack* Find(int id) const { return tracks_.Get(id); }
    // The track of that id, made (stopped, without a source) when missing.
    AnimationTrack& FindOrAdd(int id);
    int Count() const { return tracks_.count; }

    // out := the product of every successful track sample (identity when none)
    // in the set's walk order: from the lowest id on in the order the tracks
    // were added. True when at least one track gave a sample.
    bool Evaluate(Matrix& out);
    bool EvaluateAt(float time, Matrix& out);
    // Starts the track of that id, or every track with AllTracks.
    void StartTrack(int id);
    bool AnyPlaying() const;
    // The union of the tracks' source ranges, each read again; false when none has one.
    bool GetTimeRange(float& start, float& end);

    // Calls action on the track of that id, or on every track with AllTracks.
    template <typename Action>
    void ForTracks(int id, Action action)
    {
        if (id != AllTracks)
        {
            if (AnimationTrack* track = Find(id))
                action(*track);
            return;
        }
        const auto* entry = tracks_.first;
        for (int i = 0; i < tracks_.count; ++i, entry = entry->next)
            action(*entry->value);
    }

private:
    template <typename Sampler>
    bool Combine(Matrix& out, Sampler sample);

    OrderedMap<int, AnimationTrack*> tracks_;  // in the order added
};
