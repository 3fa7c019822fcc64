/*
 * Converts Rect between size and edge form and tests how rectangles and points meet. Add and
 * Subtract work in 64 bits before ClampToInt32, so an edge computed from an extreme size cannot
 * overflow on the way. Intersect and ClassifyPoint each convert a copy into the form they work in,
 * edges and sizes respectively, when needed; ClassifyIntersection takes edge form only and
 * combines one IntersectIntervals result per axis.
 */
#include "foundation/Rect.h"

#include <algorithm>

#include "foundation/MathUtil.h"

namespace
{

std::int32_t Add(std::int32_t a, std::int32_t b)
{
    return ClampToInt32(std::int64_t{a} + b);
}
std::int32_t Subtract(std::int32_t a, std::int32_t b)
{
    return ClampToInt32(std::int64_t{a} - b);
}

Rect AsEdges(const Rect& r, bool sizeForm)
{
    Rect edges = r;
    if (sizeForm)
    {
        edges.ToEdgeForm();
    }
    return edges;
}

}  // namespace

void Rect::ToSizeForm()
{
    width = Subtract(right, left);
    height = Subtract(bottom, top);
}

void Rect::ToEdgeForm()
{
    right = Add(x, width);
    bottom = Add(y, height);
}

Rect& Rect::GetEdges(Rect& out) const
{
    out = Rect(x, y, Add(x, width), Add(y, height));
    return out;
}

std::int32_t Rect::ComponentAt(int index) const
{
    switch (index)
    {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return width;
        default:
            return height;
    }
}

bool Rect::Equals(const Rect& other) const
{
    return x == other.x && y == other.y && width == other.width && height == other.height;
}

bool Rect::Intersect(const Rect& a, const Rect& b, Rect& out, bool sizeForm)
{
    const Rect ea = AsEdges(a, sizeForm);
    const Rect eb = AsEdges(b, sizeForm);
    const std::int32_t left = std::max(ea.left, eb.left);
    const std::int32_t top = std::max(ea.top, eb.top);
    // Equal edges count as meeting: on x, a 0..10 and b 10..20 give left 10 and right min(10, 20)
    // = 10, a zero-width result.
    if (!(eb.right >= left && eb.bottom >= top && ea.right >= eb.left && ea.bottom >= eb.top))
    {
        return false;
    }
    out = Rect(left, top, std::min(ea.right, eb.right), std::min(ea.bottom, eb.bottom));
    if (sizeForm)
    {
        out.ToSizeForm();
    }
    return true;
}

int Rect::ClassifyPoint(const Rect& rect, const Point& p, bool sizeForm)
{
    Rect r = rect;
    if (!sizeForm)
    {
        r.ToSizeForm();
    }
    const std::int32_t dx = Subtract(p.x, r.x);
    const std::int32_t dy = Subtract(p.y, r.y);
    // The far edges are inclusive: with x 0 and width 10, p.x 10 gives dx 10, which is touching
    // rather than outside.
    if (dx < 0 || dx > r.width || dy < 0 || dy > r.height)
    {
        return ContainmentOutside;
    }
    if (dx == 0 || dx == r.width || dy == 0 || dy == r.height)
    {
        return ContainmentTouching;
    }
    return ContainmentInside;
}

int Rect::ClassifyIntersection(const Rect& a, const Rect& b, Point& point, Rect& segment, Rect& area)
{
    int xLo = 0, xHi = 0, yLo = 0, yHi = 0;
    // A result of 0 on either axis means apart, 1 a single shared coordinate at the low bound; any
    // other result is taken as a span from low to high.
    const int xResult = IntersectIntervals(a.left, a.right, b.left, b.right, xLo, xHi);
    const int yResult = IntersectIntervals(a.top, a.bottom, b.top, b.bottom, yLo, yHi);
    if (xResult == 0 || yResult == 0)
    {
        return 0;
    }
    if (xResult == 1 && yResult == 1)
    {
        point = Point(xLo, yLo);
        return 12;
    }
    if (xResult == 1)
    {
        segment = Rect(xLo, yLo, xLo, yHi);
        return 10;
    }
    if (yResult == 1)
    {
        segment = Rect(xLo, yLo, xHi, yLo);
        return 10;
    }
    area = Rect(xLo, yLo, xHi, yHi);
    return 13;
}
