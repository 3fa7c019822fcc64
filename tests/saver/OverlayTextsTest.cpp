// The texts of the frame-rate and clock boxes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "saver/OverlayTexts.h"

TEST(OverlayTextsTest, TheClockShowsTheTimeInEitherStyle)
{
    struct Case
    {
        int hour, minute, second;
        const char* twelveHour;
        const char* twentyFourHour;
    };
    // Twelve-hour style shows hour 0 as 0, not 12, switches to pm at 12 and shows 13 as 1.
    // Twenty-four-hour style keeps the hour and ends with a space where the suffix would be.
    // Minutes and seconds take two digits; the hour is not padded.
    const std::vector<Case> cases = {
        {0, 5, 9, "0:05:09 am", "0:05:09 "},     {0, 59, 59, "0:59:59 am", "0:59:59 "},
        {1, 0, 0, "1:00:00 am", "1:00:00 "},     {11, 59, 59, "11:59:59 am", "11:59:59 "},
        {12, 0, 0, "12:00:00 pm", "12:00:00 "},  {12, 59, 7, "12:59:07 pm", "12:59:07 "},
        {13, 45, 0, "1:45:00 pm", "13:45:00 "},  {23, 10, 10, "11:10:10 pm", "23:10:10 "},
    };
    for (const Case& c : cases)
    {
        // Only the time fields vary; the date stays fixed and does not appear in the text.
        SYSTEMTIME time{};
        time.wYear = 2024;
        time.wMonth = 12;
        time.wDay = 24;
        time.wHour = static_cast<WORD>(c.hour);
        time.wMinute = static_cast<WORD>(c.minute);
        time.wSecond = static_cast<WORD>(c.second);
        EXPECT_STREQ(MakeClockText(time, false).Text(), c.twelveHour);
        EXPECT_STREQ(MakeClockText(time, true).Text(), c.twentyFourHour);
    }
}

TEST(OverlayTextsTest, TheFrameRateIsAPlainNumber)
{
    // No padding or separators at any size.
    EXPECT_STREQ(MakeFrameRateText(0).Text(), "0");
    EXPECT_STREQ(MakeFrameRateText(7).Text(), "7");
    EXPECT_STREQ(MakeFrameRateText(1234).Text(), "1234");
}
