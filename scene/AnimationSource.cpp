/*
 * Gives sources a default of no time range, and merges ranges into a running union.
 */
#include "scene/AnimationSource.h"

#include <algorithm>

bool AnimationSource::GetTimeRange(float&, float&)
{
    return false;
}

void UniteTimeRanges(bool& found, float& start, float& end, float first, float last)
{
    start = found ? std::min(start, first) : first;
    end = found ? std::max(end, last) : last;
    found = true;
}
