#pragma once
// Hands out the lowest free integer id from a set of free intervals.

#include <cstdint>

#include "foundation/OrderedMap.h"
#include "foundation/Point.h"

// Free intervals ordered as points: start, then end.
struct IntervalOrder
{
    static int Compare(const Point& a, const Point& b) { return a.Less(b) ? -1 : (a.Greater(b) ? 1 : 0); }
};

class IdAllocator
{
public:
    explicit IdAllocator(std::int32_t n);

    // Ids 0 to n (both included) become free; a negative n leaves none.
    void Reset(std::int32_t n);
    // The lowest free id, which is no longer free, or -1 when none is left.
    // Ids are not given back until the next reset.
    std::int32_t Acquire();

    std::int32_t GetUpperBound() const { return upperBound_; }

private:
    // Each interval is (start, end) with both ends included, in insertion order.
    OrderedMap<Point, NoValue, IntervalOrder> free_{false};
    std::int32_t upperBound_ = 0;
};
