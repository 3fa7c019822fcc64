#pragma once

// A range of floats from start to end (animation time ranges).
struct FloatRange
{
    float start = 0.0f;
    float end = 0.0f;
};

// The union of two ranges: the smaller start and the larger end, b's on a tie.
inline FloatRange UniteRanges(const FloatRange& a, const FloatRange& b)
{
    return FloatRange{a.start < b.start ? a.start : b.start, a.end > b.end ? a.end : b.end};
}
