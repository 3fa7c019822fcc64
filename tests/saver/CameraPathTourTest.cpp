// The camera-path tour on small path files: which path plays when, where the
// camera stands, and the fade at either end of a path.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "CamFiles.h"
#include "FakeArchive.h"
#include "StringListNames.h"
#include "saver/CameraPathTour.h"
#include "saver/FakeClock.h"
#include "scene/FreeCamera.h"

namespace
{

using namespace cam_files;

// Each test gets a tour that moves its own FreeCamera and reads path files from a FakeArchive
// under the "Media" folder, with a fake clock starting at 1000 ms.
class CameraPathTourTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed seed, so any choice the tour draws through std::rand repeats from run to run.
        std::srand(7);
        // A position no path file uses: tests that expect the tour never to move the camera check
        // for (0, 100, 100).
        camera_.SetPosition(0.0f, 100.0f, 100.0f);
        tour_.SetMedia(&archive_, "Media");
    }

    void AddPath(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // The member key carries the "Media/" prefix given to SetMedia, while the tour is told
        // only the bare name; adding the same name twice overwrites its file.
        archive_.members["Media/" + name] = AsText(bytes);
        tour_.AddPathName(String(name.c_str()));
    }

    // Lets ms of the clock pass, then runs one frame of the tour.
    bool Frame(std::uint32_t ms)
    {
        FakeClock::Advance(ms);
        // Step's result is true on the frame a new path starts.
        return tour_.Step();
    }

    // Runs frames of 100 ms until a new path starts; false when none did
    // within the limit.
    bool PlayToNextPath(int frameLimit = 1000)
    {
        // At a hundredth of a unit per millisecond each frame is one unit of path clock, so the
        // default limit covers 1000 units.
        for (int i = 0; i < frameLimit; ++i)
        {
            if (Frame(100))
                return true;
        }
        return false;
    }

    // One frame of a path and the fade over it.
    struct FadePoint
    {
        std::uint32_t ms;  // clock time passing before the frame
        float clock;       // path clock after it
        bool fades;
        float opacity;
    };

    // Runs a frame for each point and checks the path clock and the fade after it.
    void ExpectFadesAlong(const std::vector<FadePoint>& points)
    {
        for (const FadePoint& point : points)
        {
            Frame(point.ms);
            // An assertion, so the loop stops at the first wrong clock: the later points are
            // measured from it.
            ASSERT_FLOAT_EQ(tour_.GetPathClock(), point.clock);
            // Preset to -1 so a FadeOpacity that reports a fade without writing the value fails
            // the check.
            float opacity = -1;
            EXPECT_EQ(tour_.FadeOpacity(opacity), point.fades) << point.clock;
            if (point.fades)
            {
                EXPECT_NEAR(opacity, point.opacity, 1e-4) << point.clock;
            }
        }
    }

    void ExpectCameraAt(float x, float y, float z)
    {
        EXPECT_NEAR(camera_.GetPosition().x, x, 1e-3);
        EXPECT_NEAR(camera_.GetPosition().y, y, 1e-3);
        EXPECT_NEAR(camera_.GetPosition().z, z, 1e-3);
    }

    FakeClock clock_{1000};
    FakeArchive archive_;
    FreeCamera camera_;
    // Declared after camera_, which it takes by reference; members are built in declaration order,
    // so the camera exists first.
    CameraPathTour tour_{camera_};
};

}  // namespace

TEST_F(CameraPathTourTest, APathFileFillsBothTracksAndShortRecordsAreNoKeys)
{
    using varnholm::media::UdfNode;
    // Built leaf by leaf so one record can be cut short; the leaf type, "pos" or "rot", chooses
    // the track.
    UdfNode root = UdfNode::Directory("", "");
    root.AddLeaf("pos0", "pos", KeyBytes(PositionKey(0, 1, 2, 3)));
    root.AddLeaf("pos1", "pos", KeyBytes(PositionKey(40, 4, 5, 6)));
    root.AddLeaf("rot0", "rot", KeyBytes(LookAlongZ(0)));
    std::vector<uint8_t> shortKey = KeyBytes(PositionKey(90, 0, 0, 0));
    // One byte short of a whole key; the test expects the loader to skip this record.
    shortKey.pop_back();
    root.AddLeaf("pos2", "pos", shortKey);
    archive_.members["Media/keys.cam"] = AsText(varnholm::media::EncodeUdf(root));

    ASSERT_TRUE(tour_.LoadCameraPath("keys.cam"));
    // The short record is not counted, so there are two position keys and the range ends at 40,
    // not at its time of 90.
    EXPECT_EQ(tour_.GetPath().GetPositionTrack().GetKeyCount(), 2);
    EXPECT_EQ(tour_.GetPath().GetRotationTrack().GetKeyCount(), 1);
    float start = -1, end = -1;
    ASSERT_TRUE(tour_.GetPath().GetTimeRange(start, end));
    EXPECT_EQ(start, 0.0f);
    EXPECT_EQ(end, 40.0f);
}

TEST_F(CameraPathTourTest, PathsThatCannotPlayLeaveThePathEmpty)
{
    archive_.members["Media/one-key.cam"] = AsText(CamFile({PositionKey(5, 0, 0, 0)}, {}));
    archive_.members["Media/damaged.cam"] = "UDF Binary 1.0 and then nothing sensible";
    archive_.members["Media/short-keys.cam"] = AsText([] {
        varnholm::media::UdfNode root = varnholm::media::UdfNode::Directory("", "");
        // Records of 16 and 20 bytes, which the tour is expected to read as no keys.
        root.AddLeaf("pos0", "pos", std::vector<uint8_t>(16, 1));
        root.AddLeaf("pos1", "pos", std::vector<uint8_t>(20, 2));
        return varnholm::media::EncodeUdf(root);
    }());
    archive_.members["Media/good.cam"] = AsText(StraightPath(0, 30, 0, 0, 0, 30));
    for (const char* name : {"missing.cam", "one-key.cam", "damaged.cam", "short-keys.cam"})
    {
        // A good path is loaded first each time, so each failing load is seen to empty a path that
        // was there.
        ASSERT_TRUE(tour_.LoadCameraPath("good.cam"));
        EXPECT_FALSE(tour_.LoadCameraPath(name)) << name;
        float start = 0, end = 0;
        EXPECT_FALSE(tour_.GetPath().GetTimeRange(start, end)) << name;
    }
}

TEST_F(CameraPathTourTest, WithoutPathsTheCameraStaysAndNothingFades)
{
    // Start with no names still reports playing; frames then never start a path.
    tour_.Start();
    EXPECT_TRUE(tour_.IsPlaying());
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(Frame(500));
    ExpectCameraAt(0, 100, 100);
    EXPECT_EQ(camera_.GetDirection().z, 1.0f);
    float opacity = 0;
    EXPECT_FALSE(tour_.FadeOpacity(opacity));
}

TEST_F(CameraPathTourTest, OnePathPlaysAgainAndAgainFromItsStart)
{
    AddPath("only.cam", StraightPath(0, 30, 5, 10, 0, 300));
    tour_.Start();
    // RestartClock puts the clock at the path's first key and the camera at its first position.
    tour_.RestartClock();
    ExpectCameraAt(5, 10, 0);
    EXPECT_EQ(tour_.GetPathClock(), 0.0f);

    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE(PlayToNextPath()) << round;
        // The clock restarts from 0 each time; with one path the names list keeps it and nothing
        // goes into the played list.
        EXPECT_EQ(tour_.GetPathClock(), 0.0f);
        ExpectCameraAt(5, 10, 0);
        EXPECT_EQ(Names(tour_.GetNames()), std::vector<std::string>{"only.cam"});
        EXPECT_TRUE(tour_.GetPlayed().IsEmpty());
    }
}

TEST_F(CameraPathTourTest, TheClockAdvancesAHundredthOfAUnitAMillisecondAndTheCameraFollows)
{
    AddPath("walk.cam", StraightPath(0, 30, 0, 0, 0, 300));
    tour_.Start();
    tour_.RestartClock();
    EXPECT_FALSE(Frame(1000));  // evaluated at 0, then the clock moves to 10
    ExpectCameraAt(0, 0, 0);
    EXPECT_FLOAT_EQ(tour_.GetPathClock(), 10.0f);
    // At clock 10 of 30 the camera is a third of the way along: z = 300 * 10 / 30 = 100.
    EXPECT_FALSE(Frame(0));  // no time passed: the camera catches up, the clock stays
    ExpectCameraAt(0, 0, 100);
    EXPECT_FLOAT_EQ(tour_.GetPathClock(), 10.0f);
}

TEST_F(CameraPathTourTest, TwoPathsTakeTurnsWithinACycle)
{
    AddPath("a.cam", StraightPath(0, 30, 1, 0, 0, 30));
    AddPath("b.cam", StraightPath(0, 30, 2, 0, 0, 30));
    tour_.Start();
    tour_.RestartClock();
    // The first name is the one Start chose; with seven more starts the list holds eight, compared
    // in pairs 0-1, 2-3, 4-5 and 6-7.
    std::vector<std::string> played = {tour_.GetCurrentName().Text()};
    for (int i = 0; i < 7; ++i)
    {
        ASSERT_TRUE(PlayToNextPath());
        played.emplace_back(tour_.GetCurrentName().Text());
        // The x of each path tells which one plays: 1 for a, 2 for b.
        ExpectCameraAt(played.back() == "a.cam" ? 1.0f : 2.0f, 0, 0);
    }
    // Cycles of two: each holds both paths once.
    for (std::size_t cycle = 0; cycle + 1 < played.size(); cycle += 2)
        EXPECT_NE(played[cycle], played[cycle + 1]) << cycle;
}

TEST_F(CameraPathTourTest, EveryPathPlaysOnceInACycleBeforeAnyPlaysAgain)
{
    const std::vector<std::string> names = {"c1.cam", "c2.cam", "c3.cam", "c4.cam", "c5.cam"};
    for (std::size_t i = 0; i < names.size(); ++i)
        AddPath(names[i], StraightPath(0, 20, static_cast<float>(i), 0, 0, 10));
    tour_.Start();
    tour_.RestartClock();
    std::set<std::string> cycle = {tour_.GetCurrentName().Text()};
    for (std::size_t i = 1; i < names.size(); ++i)
    {
        ASSERT_TRUE(PlayToNextPath());
        // insert reports false for a name already in the set, so a repeat within the five fails
        // here.
        EXPECT_TRUE(cycle.insert(tour_.GetCurrentName().Text()).second) << tour_.GetCurrentName().Text();
    }
    EXPECT_EQ(cycle.size(), names.size());
    // After the fifth start the two lists split the five names, one still in the names list and
    // four in the played list.
    EXPECT_EQ(tour_.GetNames().Count(), 1);
    EXPECT_EQ(tour_.GetPlayed().Count(), 4);
}

TEST_F(CameraPathTourTest, PathsThatCannotPlayAreSkippedAndTheOthersGoOn)
{
    AddPath("missing.cam", {});
    // The name stays known to the tour while its file is gone.
    archive_.members.erase("Media/missing.cam");
    AddPath("one-key.cam", CamFile({PositionKey(3, 9, 9, 9)}, {LookAlongZ(3)}));
    AddPath("good.cam", StraightPath(0, 30, 7, 0, 0, 30));
    // Two bytes that are no path file.
    AddPath("damaged.cam", {'x', 'y'});
    tour_.Start();
    tour_.RestartClock();
    // Start passes over the missing, one-key and damaged paths, and each later start lands on
    // good.cam again.
    EXPECT_STREQ(tour_.GetCurrentName().Text(), "good.cam");
    ExpectCameraAt(7, 0, 0);
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(PlayToNextPath()) << i;
        EXPECT_STREQ(tour_.GetCurrentName().Text(), "good.cam");
        ExpectCameraAt(7, 0, 0);
    }
}

TEST_F(CameraPathTourTest, WhenNoPathCanPlayTheCameraStays)
{
    AddPath("one-key.cam", CamFile({PositionKey(3, 9, 9, 9)}, {LookAlongZ(3)}));
    AddPath("missing.cam", {});
    archive_.members.erase("Media/missing.cam");
    tour_.Start();
    // Start finds nothing to play and leaves the camera at the SetUp position.
    ExpectCameraAt(0, 100, 100);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(Frame(1000));
    ExpectCameraAt(0, 100, 100);
    float opacity = 0;
    EXPECT_FALSE(tour_.FadeOpacity(opacity));
}

TEST_F(CameraPathTourTest, APathThatStopsPlayingLaterLeavesTheCameraWhereItWas)
{
    AddPath("once.cam", StraightPath(0, 30, 4, 0, 0, 30));
    tour_.Start();
    tour_.RestartClock();
    // Forty frames of 100 ms are 40 units, past the end at 30, so the tour loads the path again
    // and fails; the camera keeps the last point it reached, z = 30.
    archive_.members.clear();  // the path file is gone before it plays again
    for (int i = 0; i < 40; ++i)
        EXPECT_FALSE(Frame(100));
    ExpectCameraAt(4, 0, 30);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(Frame(1000));
    ExpectCameraAt(4, 0, 30);
}

TEST_F(CameraPathTourTest, AnOvershootStartsTheNextPathExactlyAtItsStart)
{
    AddPath("late.cam", StraightPath(50, 80, 3, 0, 0, 30));
    tour_.Start();
    tour_.RestartClock();
    // RestartClock begins at the first key's time, 50, not at 0.
    EXPECT_EQ(tour_.GetPathClock(), 50.0f);
    ExpectCameraAt(3, 0, 0);
    // A long stall: the clock jumps far past the end in one frame.
    EXPECT_TRUE(Frame(60000));
    // 60000 ms is 600 units, ending far past 80; the new round starts at 50, with none of the
    // overshoot carried over.
    EXPECT_EQ(tour_.GetPathClock(), 50.0f);
    ExpectCameraAt(3, 0, 0);
}

TEST_F(CameraPathTourTest, APathStartingLaterFadesInFromItsOwnStartAndOutBeforeItsEnd)
{
    AddPath("late.cam", StraightPath(50, 100, 0, 0, 0, 50));
    tour_.Start();
    tour_.RestartClock();
    // Fades last 10 units at each end: opacity falls as 1 - (t - 50) / 10 up to 60, where no fade
    // is reported, and from 90 rises as (t - 90) / 10, giving 0.1 at 91 and 0.9 at 99; each
    // point's ms over 100 is its step in units, so 2500 ms goes from 60 to 85.
    ExpectFadesAlong({
        {0, 50, true, 1.0f},    {500, 55, true, 0.5f},  {400, 59, true, 0.1f},  {100, 60, false, 0},
        {2500, 85, false, 0},   {500, 90, false, 0},    {100, 91, true, 0.1f},  {400, 95, true, 0.5f},
        {400, 99, true, 0.9f},
    });
}

TEST_F(CameraPathTourTest, OnAPathShorterThanTwoFadesTheFadeInComesFirstThenTheFadeOut)
{
    // 15 units: the last 10 begin at 5, inside the first 10.
    AddPath("short.cam", StraightPath(0, 15, 0, 0, 0, 15));
    tour_.Start();
    tour_.RestartClock();
    // The fade-out zone begins at 5, but the fade-in holds until 10: at 9.5 opacity is 1 - 9.5 /
    // 10 = 0.05, at 10.5 it is the fade-out's (10.5 - 5) / 10 = 0.55, and at 12 it is (12 - 5) /
    // 10 = 0.7.
    ExpectFadesAlong({
        {0, 0, true, 1.0f},      {500, 5, true, 0.5f},    {300, 8, true, 0.2f},  {150, 9.5f, true, 0.05f},
        {100, 10.5f, true, 0.55f}, {150, 12, true, 0.7f}, {250, 14.5f, true, 0.95f},
    });
}
