/*
 * Point subtraction and scaling; each builds the whole result before assigning it, so out may be
 * the same Point as an input.
 */
#include "foundation/Point.h"

#include "foundation/MathUtil.h"

Point& Point::Subtract(Point& out, const Point& a, const Point& b)
{
    out = Point(ClampToInt32(std::int64_t{a.x} - b.x), ClampToInt32(std::int64_t{a.y} - b.y));
    return out;
}

Point& Point::Scale(Point& out, const Point& p, float f)
{
    out = Point(TruncateToInt32(static_cast<float>(p.x) * f), TruncateToInt32(static_cast<float>(p.y) * f));
    return out;
}
