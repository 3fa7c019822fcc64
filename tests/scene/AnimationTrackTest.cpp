/*
 * Checks how an AnimationTrack turns elapsed clock time into source time and samples its source,
 * how an AnimationTrackSet combines and ranges its tracks, and how an AnimationController composes
 * its scale, rotation and position keys. TimeSource writes the time it is asked for into its
 * matrix's x translation, so SampledTime reads back exactly which source time a track chose.
 * FakeClock swaps Clock's time source for a static counter that tests advance by hand. The fixture
 * constructs it before any track starts and puts the old source back when the test ends. Tracks
 * live in unique_ptrs and their sources are handed to SharedPtr; raw source pointers are kept only
 * to read evaluation counts.
 */
#include "scene/AnimationTrack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/TypeRegistry.h"
#include "scene/AnimationController.h"

namespace
{

// A source whose matrix is the translation (time, 0, 0): each sample shows the time it was asked for.
class TimeSource : public AnimationSource
{
public:
    // With hasRange false, GetTimeRange fails, which stands for a source whose keys give no range.
    TimeSource(float start, float end, bool hasRange = true) : start_(start), end_(end), hasRange_(hasRange)
    {
    }

    bool Evaluate(float time, Matrix& out) override
    {
        // Counts calls, so the cache test can tell a reused sample from a fresh evaluation.
        ++evaluations;
        out = Matrix::Identity;
        out.m[3][0] = time;
        out.kind = Matrix::KindTranslation;
        return true;
    }
    bool GetTimeRange(float& start, float& end) override
    {
        if (!hasRange_)
            return false;
        start = start_;
        end = end_;
        return true;
    }

    int evaluations = 0;

private:
    float start_;
    float end_;
    bool hasRange_;
};

// Drives the clock by hand while a test runs.
class FakeClock
{
public:
    // SetTimeSource hands back the source it replaced, and the destructor puts it back. Starting
    // at 1000 ms makes tracks measure from their own start rather than from zero.
    FakeClock() : previous_(Clock::SetTimeSource(&Now)) { now = 1000; }
    ~FakeClock() { Clock::SetTimeSource(previous_); }

    static std::uint32_t Now() { return now; }
    // Now is a static function handed to the clock, so the time it returns has to live in static
    // storage.
    static inline std::uint32_t now = 0;

private:
    Clock::TimeSource previous_;
};

// Samples at the current fake time and returns the x translation, which TimeSource set to the
// source time the track asked for.
float SampledTime(AnimationTrack& track)
{
    Matrix m;
    EXPECT_TRUE(track.Sample(m));
    return m.m[3][0];
}

class AnimationTrackTest : public ::testing::Test
{
protected:
    // A track over a source with the range [start, end], started now.
    AnimationTrack& Playing(float start, float end, std::uint32_t flags, float speed = 1.0f)
    {
        // The fixture keeps this raw pointer only to read evaluations; ownership goes to the
        // SharedPtr below.
        auto* source = new TimeSource(start, end);
        sources.push_back(source);
        // Each track is heap-allocated, so the reference returned stays valid when later calls
        // grow the vector.
        tracks.push_back(std::make_unique<AnimationTrack>());
        AnimationTrack& track = *tracks.back();
        track.SetSource(SharedPtr<AnimationSource>(source));
        track.SetFlags(flags);
        track.SetSpeed(speed);
        // Start takes the fake time as it is now, and each test then advances it.
        track.Start();
        return track;
    }

    FakeClock clock;
    std::vector<TimeSource*> sources;
    std::vector<std::unique_ptr<AnimationTrack>> tracks;
};

TEST_F(AnimationTrackTest, ClockTimeIsScaledClampedAndWrapped)
{
    struct Case
    {
        float start, end;
        std::uint32_t flags;
        float speed;
        std::uint32_t elapsed;
        float expected;
    };
    // Worked cases, each from a start at 1000 ms. Speed 2 over 1500 ms gives 3. 12.5 s loops into
    // [0, 10] as 2.5, or clamps to 10. Clamping lifts 1 s up to a range start of 4. With no flag,
    // 12.5 passes through, and speed -1 over 2 s gives an unclamped -2.
    const Case cases[] = {
        {0, 10, 0, 2.0f, 1500, 3.0f},                                // speed
        {0, 10, AnimationTrack::FlagLoopSource, 1.0f, 12500, 2.5f},  // wrapped into the source range
        {0, 10, AnimationTrack::FlagClamp, 1.0f, 12500, 10.0f},      // clamped to it
        {4, 10, AnimationTrack::FlagClamp, 1.0f, 1000, 4.0f},
        {0, 10, AnimationTrack::FlagClamp | AnimationTrack::FlagLoopSource, 1.0f, 12500,
         10.0f},                         // clamp wins
        {0, 10, 0, 1.0f, 12500, 12.5f},  // nothing maps it
        {0, 10, 0, -1.0f, 2000, -2.0f},
    };
    for (const Case& c : cases)
    {
        // Reset for each case, so elapsed is always measured from the same start.
        FakeClock::now = 1000;
        AnimationTrack& track = Playing(c.start, c.end, c.flags, c.speed);
        FakeClock::now += c.elapsed;
        EXPECT_FLOAT_EQ(SampledTime(track), c.expected) << "flags " << c.flags << " elapsed " << c.elapsed;
    }
}

TEST_F(AnimationTrackTest, StoppedTracksSampleTheStartOfTheirRange)
{
    AnimationTrack& track = Playing(3, 10, 0);
    // The loop range [5, 8] is used only once FlagLoopRange is set below; until then a stopped
    // track sits at the source start, 3.
    track.SetLoopRange(5, 8);
    FakeClock::now += 4000;
    track.Stop();
    EXPECT_FALSE(track.IsPlaying());
    EXPECT_FLOAT_EQ(SampledTime(track), 3.0f);
    track.SetFlags(AnimationTrack::FlagLoopRange);
    EXPECT_FLOAT_EQ(SampledTime(track), 5.0f);

    // SampleAt maps the given time whether the track plays or not.
    Matrix m;
    // 9.5 wraps into the loop range [5, 8], whose length is 3: 9.5 - 3 = 6.5.
    ASSERT_TRUE(track.SampleAt(9.5f, m));
    EXPECT_FLOAT_EQ(m.m[3][0], 6.5f);
}

TEST_F(AnimationTrackTest, TrackWithoutSourceSamplesNothing)
{
    // Defaults: speed 1 and a cache tolerance of 0.1.
    AnimationTrack track;
    EXPECT_EQ(track.GetSpeed(), 1.0f);
    EXPECT_EQ(track.GetTolerance(), 0.1f);
    track.Start();
    Matrix m;
    EXPECT_FALSE(track.Sample(m));
    EXPECT_FALSE(track.SampleAt(1.0f, m));

    // A source without a range leaves the source range at (0, 0).
    track.SetSource(SharedPtr<AnimationSource>(new TimeSource(2, 3, false)));
    // A failed GetTimeRange leaves the source range at zero, yet SampleAt still evaluates the
    // source.
    EXPECT_EQ(track.GetSourceStart(), 0.0f);
    EXPECT_EQ(track.GetSourceEnd(), 0.0f);
    EXPECT_TRUE(track.SampleAt(1.0f, m));
}

TEST_F(AnimationTrackTest, SampleCacheReusesNearbySamples)
{
    AnimationTrack& track = Playing(0, 100, AnimationTrack::FlagCacheSample);
    TimeSource& source = *sources.back();
    // After 1000 ms the source time is 1.0 and the source is evaluated. 50 ms later, 1.05 reuses
    // that sample. 100 ms after the first sample, the source is evaluated again.
    FakeClock::now += 1000;
    EXPECT_FLOAT_EQ(SampledTime(track), 1.0f);
    FakeClock::now += 50;
    EXPECT_FLOAT_EQ(SampledTime(track), 1.0f);  // within 0.1 of the cached time
    EXPECT_EQ(source.evaluations, 1);
    FakeClock::now += 50;
    EXPECT_FLOAT_EQ(SampledTime(track), 1.1f);
    EXPECT_EQ(source.evaluations, 2);

    // Tolerance 0 never reuses; a new source drops the cache.
    track.SetTolerance(0.0f);
    // With tolerance 0, even a sample at an unchanged time evaluates again.
    SampledTime(track);
    EXPECT_EQ(source.evaluations, 3);
    track.SetTolerance(1.0f);
    auto* other = new TimeSource(0, 100);
    // A new source drops the cached sample, so even tolerance 1 cannot reuse the old source's
    // result.
    track.SetSource(SharedPtr<AnimationSource>(other));
    SampledTime(track);
    EXPECT_EQ(other->evaluations, 1);

    // Without the flag every sample evaluates.
    AnimationTrack& plain = Playing(0, 100, 0);
    SampledTime(plain);
    SampledTime(plain);
    EXPECT_EQ(sources.back()->evaluations, 2);
}

TEST_F(AnimationTrackTest, TimesLongAfterTheStartKeepTheirFraction)
{
    // 1.5 and 12 days after the start a float of the seconds would step by
    // 1/64 s and 1/8 s; wrapped first, the loop keeps milliseconds.
    for (const std::uint32_t days : {0u, 1u, 12u})
    {
        FakeClock::now = 1000;
        AnimationTrack& track = Playing(0, 10, AnimationTrack::FlagLoopSource);
        const std::uint32_t dayMs = 86'400'000u;
        // Adds 0, 1 or 12 whole days plus half a day plus 1234 ms. Whole and half days are
        // multiples of the 10 s range, so the loop lands at 1.234 s. Twelve and a half days is
        // about 1.08e9 ms, which fits in uint32.
        FakeClock::now += days * dayMs + dayMs / 2 + 1234;
        EXPECT_NEAR(SampledTime(track), 1.234f, 1e-5f) << days << ".5 days";
    }
}

TEST_F(AnimationTrackTest, TrackSetMultipliesFromTheLowestId)
{
    AnimationTrackSet set;
    Matrix m(Matrix::Identity);
    m.m[0][0] = 5;
    // An empty set reports false but still resets the matrix to identity, as the next two lines
    // check.
    EXPECT_FALSE(set.Evaluate(m));
    EXPECT_EQ(m.kind, Matrix::KindIdentity);
    EXPECT_EQ(static_cast<const D3DXMATRIX&>(m), static_cast<const D3DXMATRIX&>(Matrix::Identity));

    // Three tracks added as ids 5, 2, 9; the walk runs 2, 9, 5. Translations
    // commute, so scale (by id 2) against translation (ids 9 and 5) shows the order.
    struct Scale : AnimationSource
    {
        bool Evaluate(float, Matrix& out) override
        {
            D3DXMatrixScaling(&out, 2, 2, 2);
            out.kind = Matrix::KindScale;
            return true;
        }
    };
    set.FindOrAdd(5).SetSource(SharedPtr<AnimationSource>(new TimeSource(0, 1)));
    set.FindOrAdd(2).SetSource(SharedPtr<AnimationSource>(new Scale));
    set.FindOrAdd(9);  // no source: contributes nothing
    EXPECT_EQ(set.Count(), 3);
    // FindOrAdd on an existing id returns that track and adds no duplicate, so the count stays 3.
    EXPECT_EQ(&set.FindOrAdd(5), set.Find(5));
    EXPECT_EQ(set.Find(7), nullptr);

    // At time 3, TimeSource gives a translation by 3, while id 9 has no source and is skipped.
    ASSERT_TRUE(set.EvaluateAt(3.0f, m));
    EXPECT_EQ(m.valid, 1);
    EXPECT_FLOAT_EQ(m.m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(m.m[3][0], 3.0f);  // scaled first, then moved: the translation is not scaled

    EXPECT_FALSE(set.AnyPlaying());
    // StartTrack with one id starts only that track; AllTracks starts every track.
    set.StartTrack(2);
    EXPECT_TRUE(set.AnyPlaying());
    EXPECT_FALSE(set.Find(5)->IsPlaying());
    set.StartTrack(AnimationTrackSet::AllTracks);
    EXPECT_TRUE(set.Find(5)->IsPlaying() && set.Find(9)->IsPlaying());
    set.StartTrack(4);  // missing: nothing
}

TEST_F(AnimationTrackTest, TrackSetRangeIsTheUnionOfItsSources)
{
    AnimationTrackSet set;
    float start = -1, end = -1;
    set.FindOrAdd(0);
    // Tracks without sources give no range, and start keeps its old value.
    EXPECT_FALSE(set.GetTimeRange(start, end));
    EXPECT_EQ(start, -1.0f);

    set.FindOrAdd(1).SetSource(SharedPtr<AnimationSource>(new TimeSource(2, 6)));
    set.FindOrAdd(2).SetSource(SharedPtr<AnimationSource>(new TimeSource(-1, 4)));
    set.FindOrAdd(3).SetSource(SharedPtr<AnimationSource>(new TimeSource(0, 100, false)));
    // The union of [2, 6] and [-1, 4]; the range-less source, though built with [0, 100], does not
    // count.
    ASSERT_TRUE(set.GetTimeRange(start, end));
    EXPECT_EQ(start, -1.0f);
    EXPECT_EQ(end, 6.0f);
}

TEST_F(AnimationTrackTest, KeysAddedAfterBindingWidenTheRangeReadAgain)
{
    AnimationTrackSet set;
    auto* track = new PositionTrack;
    AnimationTrack& played = set.FindOrAdd(0);
    played.SetSource(SharedPtr<AnimationSource>(track));
    // Binding a track to a source with no keys gives a source end of 0.
    EXPECT_EQ(played.GetSourceEnd(), 0.0f);
    AnimationKey key;
    key.InitPosition(7, 0, 0, 0, 0, 0, 0);
    track->SetKey(key);
    float start = 0, end = 0;
    // GetTimeRange reads the source again, which picks up the key at 7 and updates the track's own
    // source end as well.
    ASSERT_TRUE(set.GetTimeRange(start, end));
    EXPECT_EQ(end, 7.0f);
    EXPECT_EQ(played.GetSourceEnd(), 7.0f);
}

TEST_F(AnimationTrackTest, LoopingOverTheUnionRange)
{
    // Two nodes' tracks over [0, 2] and [1, 5], looped over their union as
    // the scene set-up does: 6.5 s after the start both sample at 1.5.
    AnimationTrack& first = Playing(0, 2, AnimationTrack::FlagLoopRange);
    AnimationTrack& second = Playing(1, 5, AnimationTrack::FlagLoopRange);
    first.SetLoopRange(0, 5);
    second.SetLoopRange(0, 5);
    // 6.5 s wrapped into [0, 5] is 1.5, and both tracks sample there even though their sources
    // span different ranges.
    FakeClock::now += 6500;
    EXPECT_FLOAT_EQ(SampledTime(first), 1.5f);
    EXPECT_FLOAT_EQ(SampledTime(second), 1.5f);
}

AnimationKey Key(float time, float x, float y, float z)
{
    AnimationKey key;
    key.InitPosition(time, x, y, z, 0, 0, 0);
    return key;
}

TEST(AnimationControllerTest, ProductsKindsAndRanges)
{
    AnimationController controller;
    Matrix m;
    float start = 0, end = 0;
    // Without keys, the controller yields no matrix and no range.
    EXPECT_FALSE(controller.Evaluate(0, m));
    EXPECT_FALSE(controller.GetTimeRange(start, end));
    // It has three children before any key is set.
    EXPECT_EQ(controller.GetChildCount(), 3);

    // Only positions: a pure translation.
    controller.GetPositionTrack().SetKey(Key(1, 1, 2, 3));
    controller.GetPositionTrack().SetKey(Key(4, 1, 2, 3));
    // Time 2 lies between the position keys at 1 and 4, which are both at (1, 2, 3).
    ASSERT_TRUE(controller.Evaluate(2, m));
    EXPECT_EQ(m.kind, Matrix::KindTranslation);
    EXPECT_EQ(m.valid, 1);

    // Scale, then rotation, then translation.
    controller.GetScaleTrack().SetKey(Key(0, 2, 2, 2));
    AnimationKey turn;
    Quaternion q;
    const D3DXVECTOR3 axis(0, 1, 0);
    D3DXQuaternionRotationAxis(&q, &axis, D3DX_PI / 2);
    // The only rotation key, a quarter turn about y at time 6, is held at time 2, just as the only
    // scale key, at time 0, is.
    turn.InitRotation(6, q, 0, 0, 0);
    controller.GetRotationTrack().SetKey(turn);
    ASSERT_TRUE(controller.Evaluate(2, m));
    EXPECT_EQ(m.kind, Matrix::KindGeneral);
    Vector3 point(1, 0, 0);
    Vector3 moved;
    D3DXVec3TransformCoord(&moved, &point, &m);
    EXPECT_NEAR(moved.x, 1.0f, 1e-5f);  // (2, 0, 0) turned to (0, 0, -2), then moved by (1, 2, 3)
    EXPECT_NEAR(moved.y, 2.0f, 1e-5f);
    EXPECT_NEAR(moved.z, 1.0f, 1e-5f);

    // The range spans the keys of all three tracks, from the scale key at 0 to the rotation key at
    // 6.
    ASSERT_TRUE(controller.GetTimeRange(start, end));
    EXPECT_EQ(start, 0.0f);
    EXPECT_EQ(end, 6.0f);

    Object* object = &controller;
    void* out = nullptr;
    EXPECT_TRUE(object->Cast(TypeRegistry::TypeId<AnimationController>(), out));
    // Casting to the base group type returns the pointer adjusted to that base.
    EXPECT_TRUE(object->Cast(TypeRegistry::TypeId<AnimationGroup>(), out));
    EXPECT_EQ(out, static_cast<AnimationGroup*>(&controller));
    EXPECT_TRUE(object->Cast(TypeRegistry::TypeId<Object>(), out));
    // A controller does not answer as one of its own tracks.
    EXPECT_FALSE(object->Cast(TypeRegistry::TypeId<PositionTrack>(), out));
}

}  // namespace
