#include "foundation/IdAllocator.h"

IdAllocator::IdAllocator(std::int32_t n)
{
    Reset(n);
}

void IdAllocator::Reset(std::int32_t n)
{
    upperBound_ = n;
    free_.Clear();
    if (n >= 0)
    {
        free_.Insert(Point(0, n));
    }
}

std::int32_t IdAllocator::Acquire()
{
    if (free_.count == 0)
    {
        return -1;
    }
    const Point interval = free_.first->key;
    // The key decides the entry's place, so it is replaced, not edited.
    free_.Erase(interval);
    if (interval.x != interval.y)
    {
        free_.Insert(Point(interval.x + 1, interval.y));
    }
    return interval.x;
}
