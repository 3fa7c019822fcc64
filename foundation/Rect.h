#pragma once
// An integer rectangle, kept either in size form (x, y, width, height) or in
// edge form (left, top, right, bottom). The form is not stored: each
// operation says which one it takes.

#include <cstdint>

#include "foundation/Point.h"

struct Rect
{
    constexpr Rect() : x(0), y(0), width(0), height(0) {}
    constexpr Rect(std::int32_t c0, std::int32_t c1, std::int32_t c2, std::int32_t c3)
        : x(c0), y(c1), width(c2), height(c3)
    {
    }

    void Clear() { *this = Rect(); }
    // Edge form to size form, in place.
    void ToSizeForm();
    // Size form to edge form, in place.
    void ToEdgeForm();
    // The edges of this size-form rectangle. Returns out.
    Rect& GetEdges(Rect& out) const;
    // Component 0..3 in stored order; any index above 2 gives component 3.
    std::int32_t ComponentAt(int index) const;
    void CopyTo(Rect& out) const { out = *this; }
    bool Equals(const Rect& other) const;
    bool NotEquals(const Rect& other) const { return !Equals(other); }

    // The common part of a and b (touching counts). When they meet, out gets it
    // (in size form when sizeForm, else in edge form) and the result is true;
    // otherwise out is not written.
    static bool Intersect(const Rect& a, const Rect& b, Rect& out, bool sizeForm);
    // ContainmentOutside, ContainmentTouching (on an edge) or ContainmentInside.
    static int ClassifyPoint(const Rect& rect, const Point& p, bool sizeForm);
    // How two edge-form rectangles meet: 0 apart; 12 at one corner (point);
    // 10 along a segment (segment, in edge form); 13 over an area (area, in
    // edge form). Only the named output is written.
    static int ClassifyIntersection(const Rect& a, const Rect& b, Point& point, Rect& segment, Rect& area);

    union
    {
        struct
        {
            std::int32_t x, y, width, height;
        };
        struct
        {
            std::int32_t left, top, right, bottom;
        };
    };
};
