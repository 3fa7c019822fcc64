/*
 * Formats the overlay's frame-rate and clock strings.
 */
#include "saver/OverlayTexts.h"

namespace
{

String TwoDigits(int value)
{
    // Pads 0 to 9 with a leading zero: 5 gives "05".
    return value < 10 ? "0" + String::FromInt(value) : String::FromInt(value);
}

}  // namespace

String MakeFrameRateText(std::uint32_t frameRate)
{
    return String::FromInt(static_cast<std::int32_t>(frameRate));
}

String MakeClockText(const SYSTEMTIME& time, bool twentyFourHour)
{
    const int hour = time.wHour;
    // In 12-hour form, hour 0 shows as 0 am, 12 as 12 pm and 13 as 1 pm.
    const int shownHour = twentyFourHour || hour <= 12 ? hour : hour - 12;
    const char* suffix = twentyFourHour ? "" : hour < 12 ? "am" : "pm";
    return String::FromInt(shownHour) + ":" + TwoDigits(time.wMinute) + ":" + TwoDigits(time.wSecond) + " " +
           suffix;
}
