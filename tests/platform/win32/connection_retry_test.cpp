// The rule every connection to the X server follows: tried again after short,
// growing pauses before it counts as failed.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <vector>

#include "platform/win32/connection_retry.h"

namespace
{

using varnholm::win32::ConnectionRetry;
using varnholm::win32::ConnectionRetryPauses;
using varnholm::win32::RetryConnection;
using varnholm::win32::XDisplayNamed;

TEST(ConnectionRetry, APassingFailureIsTriedAgainAfterGrowingPauses)
{
    const struct
    {
        int failuresFirst;
        bool connected;
        int attempts;
    } cases[] = {
        {0, true, 1},
        {2, true, 3},
        {static_cast<int>(ConnectionRetryPauses.size()), true,
         static_cast<int>(ConnectionRetryPauses.size()) + 1},
        {1000, false, static_cast<int>(ConnectionRetryPauses.size()) + 1},
    };
    for (const auto& c : cases)
    {
        int attempts = 0;
        std::vector<std::chrono::milliseconds> pauses;
        const bool connected =
            RetryConnection([&] { return ++attempts > c.failuresFirst; },
                            [&](std::chrono::milliseconds pause) { pauses.push_back(pause); });
        EXPECT_EQ(connected, c.connected) << c.failuresFirst << " failures first";
        EXPECT_EQ(attempts, c.attempts) << c.failuresFirst << " failures first";
        ASSERT_EQ(pauses.size(), static_cast<std::size_t>(attempts - 1));
        for (std::size_t i = 0; i < pauses.size(); ++i)
            EXPECT_EQ(pauses[i], ConnectionRetryPauses[i]);
    }
}

TEST(ConnectionRetry, AfterAWholeRoundFailedACallTriesOnceUntilOneSucceeds)
{
    const int round = static_cast<int>(ConnectionRetryPauses.size()) + 1;
    // Each call in turn: how many attempts fail before the server answers,
    // and what the call should do.
    const struct
    {
        int failuresFirst;
        bool connected;
        int attempts;
    } calls[] = {
        {2, true, 3},                        // a passing failure, over within the round
        {1000, false, round},                // out of reach: one whole round
        {1000, false, 1},                    // still out of reach: one attempt, no pause
        {1000, false, 1},     {0, true, 1},  // back
        {1000, false, round},                // out of reach again: a whole round again
        {1, false, 1},                       // would answer the next attempt, but one is all
        {0, true, 1},                        // back
        {1, true, 2},                        // a success gave the whole round back
    };
    ConnectionRetry retry;
    for (std::size_t i = 0; i < std::size(calls); ++i)
    {
        const auto& call = calls[i];
        int attempts = 0;
        int pauses = 0;
        const bool connected = retry.Connect([&] { return ++attempts > call.failuresFirst; },
                                             [&](std::chrono::milliseconds) { ++pauses; });
        EXPECT_EQ(connected, call.connected) << "call " << i;
        EXPECT_EQ(attempts, call.attempts) << "call " << i;
        EXPECT_EQ(pauses, attempts - 1) << "call " << i;
    }
}

TEST(ConnectionRetry, OnlyANamedDisplayIsWorthTryingAgain)
{
    const char* saved = getenv("DISPLAY");
    const std::string kept = saved != nullptr ? saved : "";
    EXPECT_TRUE(XDisplayNamed(":7"));
    EXPECT_FALSE(XDisplayNamed(""));
    setenv("DISPLAY", ":5", 1);
    EXPECT_TRUE(XDisplayNamed());
    setenv("DISPLAY", "", 1);
    EXPECT_FALSE(XDisplayNamed());
    unsetenv("DISPLAY");
    EXPECT_FALSE(XDisplayNamed());
    if (saved != nullptr)
        setenv("DISPLAY", kept.c_str(), 1);
}

}  // namespace
