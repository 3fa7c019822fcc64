// The rule every connection to the X server follows: tried again after short,
// growing pauses before it counts as failed.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <vector>

#include "platform/win32/connection_retry.h"

namespace
{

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
    // Growing, and a few seconds in all: a server's reset is over long before.
    std::chrono::milliseconds total{0};
    for (std::size_t i = 0; i < ConnectionRetryPauses.size(); ++i)
    {
        total += ConnectionRetryPauses[i];
        if (i > 0)
        {
            EXPECT_GT(ConnectionRetryPauses[i], ConnectionRetryPauses[i - 1]);
        }
    }
    EXPECT_GE(total, std::chrono::milliseconds(1000));
    EXPECT_LE(total, std::chrono::milliseconds(5000));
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
