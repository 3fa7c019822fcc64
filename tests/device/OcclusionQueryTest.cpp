/*
 * Walks OcclusionQuery through its states on a fake Direct3D device installed as CurrentDevice.
 * Begin makes a device query on first use and issues its begin, End issues its end, and GetResult
 * yields the pixel count once per Begin/End pair. Invalidate and Restore model a device reset: the
 * query is released and made again only if one existed before. Tests reach the query the fake
 * device made last through Made().
 */
#include <gtest/gtest.h>

#include "FakeDirect3D.h"
#include "device/CurrentDevice.h"
#include "device/OcclusionQuery.h"

namespace
{

class OcclusionQueryTest : public ::testing::Test
{
protected:
    void SetUp() override { CurrentDevice = &device; }
    void TearDown() override { CurrentDevice = nullptr; }

    // Valid only after some query has been made, since it reads the last entry of the device's
    // list.
    FakeQuery& Made() { return *device.queries.back(); }

    FakeDevice device;
};

}  // namespace

TEST_F(OcclusionQueryTest, ResultIsReadOncePerBeginEndPair)
{
    OcclusionQuery query;
    DWORD count = 0;
    // An idle query answers false to both, so neither needs a Begin to be safe to call.
    EXPECT_FALSE(query.GetResult(count));  // nothing begun
    EXPECT_FALSE(query.End());

    ASSERT_TRUE(query.Begin());
    EXPECT_EQ(device.queriesMade, 1);
    EXPECT_FALSE(query.GetResult(count));  // before End
    ASSERT_TRUE(query.End());
    EXPECT_EQ(Made().issued, (std::vector<DWORD>{D3DISSUE_BEGIN, D3DISSUE_END}));

    Made().pixels = 1234;
    ASSERT_TRUE(query.GetResult(count));
    EXPECT_EQ(count, 1234u);
    EXPECT_EQ(query.GetState(), OcclusionQuery::ResultRead);
    // A second read after one End fails, and the state stays ResultRead until the next Begin.
    EXPECT_FALSE(query.GetResult(count));  // twice after one End

    // The query object is reused by the next pair.
    ASSERT_TRUE(query.Begin());
    // The count staying at 1 shows the second pair reuses the query made by the first Begin.
    EXPECT_EQ(device.queriesMade, 1);
}

TEST_F(OcclusionQueryTest, NotReadyAnswersFalseUntilTheDeviceHasIt)
{
    OcclusionQuery query;
    ASSERT_TRUE(query.Begin());
    ASSERT_TRUE(query.End());
    // S_FALSE means the count isn't ready: the output keeps its 7, the state stays Ended and a
    // later read can still succeed.
    Made().dataResult = S_FALSE;
    DWORD count = 7;
    EXPECT_FALSE(query.GetResult(count));
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(query.GetState(), OcclusionQuery::Ended);
    Made().dataResult = S_OK;
    Made().pixels = 9;
    ASSERT_TRUE(query.GetResult(count));
    EXPECT_EQ(count, 9u);
}

TEST_F(OcclusionQueryTest, FailuresAreFalse)
{
    OcclusionQuery query;
    device.createQueryResult = D3DERR_NOTAVAILABLE;
    // A failed creation leaves nothing behind, so the next Begin tries to create again.
    EXPECT_FALSE(query.Begin());
    device.createQueryResult = S_OK;
    ASSERT_TRUE(query.Begin());
    Made().issueResult = D3DERR_INVALIDCALL;
    EXPECT_FALSE(query.End());
    // When issuing the end fails, the query stays Begun and End can be tried again.
    EXPECT_EQ(query.GetState(), OcclusionQuery::Begun);

    CurrentDevice = nullptr;
    OcclusionQuery withoutDevice;
    // Without a current device Begin fails.
    EXPECT_FALSE(withoutDevice.Begin());
}

TEST_F(OcclusionQueryTest, ResetInterruptsAPendingResult)
{
    OcclusionQuery query;
    ASSERT_TRUE(query.Begin());
    // The device is reset between Begin and the read.
    EXPECT_TRUE(query.Invalidate());
    EXPECT_EQ(query.GetState(), OcclusionQuery::InvalidatedWithQuery);
    EXPECT_EQ(Made().references, 0);
    EXPECT_TRUE(query.Restore());
    // Restore makes a new query and returns to Idle; the interrupted pair is dropped rather than
    // resumed.
    EXPECT_EQ(device.queriesMade, 2);  // made again by Restore
    EXPECT_EQ(query.GetState(), OcclusionQuery::Idle);

    DWORD count = 0;
    // After Restore nothing is begun, so reading and ending both fail until the next Begin.
    EXPECT_FALSE(query.GetResult(count));
    EXPECT_FALSE(query.End());
    ASSERT_TRUE(query.Begin());
    EXPECT_EQ(device.queriesMade, 2);  // no further creation step
    ASSERT_TRUE(query.End());
    EXPECT_TRUE(query.GetResult(count));
}

TEST_F(OcclusionQueryTest, RestoreOfAQueryNeverMadeMakesNone)
{
    OcclusionQuery query;
    EXPECT_TRUE(query.Invalidate());
    // With no query ever made, Invalidate records that, and Restore makes none.
    EXPECT_EQ(query.GetState(), OcclusionQuery::InvalidatedWithoutQuery);
    EXPECT_TRUE(query.Restore());
    EXPECT_EQ(query.GetState(), OcclusionQuery::Idle);
    EXPECT_EQ(device.queriesMade, 0);

    // A failing re-creation makes Restore fail.
    ASSERT_TRUE(query.Begin());
    query.Invalidate();
    device.createQueryResult = D3DERR_OUTOFVIDEOMEMORY;
    // Restore fails when re-creating the released query fails.
    EXPECT_FALSE(query.Restore());
}
