/*
 * Checks that timeGetTime counts in milliseconds and that GetLocalTime agrees with the C library's
 * local calendar.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "windows.h"

namespace
{

TEST(Time, MultimediaTimerCountsMilliseconds)
{
    const DWORD start = timeGetTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const DWORD elapsed = timeGetTime() - start;
    // The 29 ms floor allows a millisecond of rounding; the 2000 ms ceiling allows for a slow
    // machine.
    EXPECT_GE(elapsed, 29u);
    EXPECT_LT(elapsed, 2000u);
}

TEST(Time, LocalTimeAgreesWithTheCalendar)
{
    const std::time_t before = std::time(nullptr);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    std::tm local{};
    localtime_r(&before, &local);
    EXPECT_EQ(now.wYear, local.tm_year + 1900);
    EXPECT_GE(now.wMonth, 1);
    EXPECT_LE(now.wMonth, 12);
    EXPECT_EQ(now.wDayOfWeek, local.tm_wday);
    EXPECT_LE(now.wHour, 23);
    EXPECT_LE(now.wMinute, 59);
    EXPECT_LE(now.wSecond, 59);
    EXPECT_LE(now.wMilliseconds, 999);
    // A null pointer is accepted without a crash.
    GetLocalTime(nullptr);  // tolerated
}

}  // namespace
