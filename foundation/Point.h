#pragma once
// An integer point.

#include <cstdint>

struct Point
{
    constexpr Point() = default;
    constexpr Point(std::int32_t px, std::int32_t py) : x(px), y(py) {}

    // out = a - b. Returns out.
    static Point& Subtract(Point& out, const Point& a, const Point& b);
    // out = p x f, each coordinate truncated toward zero (limited to the
    // 32-bit range). Returns out.
    static Point& Scale(Point& out, const Point& p, float f);

    bool Equals(const Point& other) const { return x == other.x && y == other.y; }
    bool NotEquals(const Point& other) const { return !Equals(other); }
    // Lexicographic orders: x first, then y.
    bool Less(const Point& other) const { return x < other.x || (x == other.x && y < other.y); }
    bool Greater(const Point& other) const { return other.Less(*this); }

    std::int32_t x = 0;
    std::int32_t y = 0;
};
