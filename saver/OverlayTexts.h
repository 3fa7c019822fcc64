#pragma once
// The texts of the frame-rate and clock boxes drawn over the picture.

#include <cstdint>

#include "foundation/String.h"
#include "windows.h"

// The frame rate as a decimal number without padding.
String MakeFrameRateText(std::uint32_t frameRate);

// The time of day: the hour without padding (12-hour style: 1..12, with the
// midnight hour shown as 0), ":", two-digit minutes, ":", two-digit seconds,
// a blank and "am"/"pm" (nothing after the blank in 24-hour style).
String MakeClockText(const SYSTEMTIME& time, bool twentyFourHour);
