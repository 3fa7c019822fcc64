#pragma once
// Axis-aligned boxes kept as centre and full edge lengths, and the base of
// objects that carry such bounds.

#include <cstdint>

#include "foundation/Matrix.h"
#include "foundation/Vector3.h"

struct AxisBox
{
    // Corner i by sign pattern (x, y, z): 0 (-, +, -), 1 (+, +, -), 2 (+, -, -),
    // 3 (-, -, -), 4 (-, +, +), 5 (+, +, +), 6 (+, -, +), 7 (-, -, +); any
    // index above 6 gives corner 7. Returns out.
    Vector3& Corner(Vector3& out, int index) const;

    // The smallest box holding a and b. Returns out.
    static AxisBox& Merge(AxisBox& out, AxisBox a, AxisBox b);
    // The box of count positions, stride bytes apart, starting at first. With
    // no positions (or no data) out becomes the empty box at the origin.
    // Returns out.
    static AxisBox& FromVertices(AxisBox& out, const Vector3* first, std::uint32_t count,
                                 std::uint32_t stride);
    // The box of count points (an empty box at the origin for none). Returns out.
    static AxisBox& FromPoints(AxisBox& out, const Vector3* points, int count);
    // The box of box's eight corners after transforming them by m. Returns out.
    static AxisBox& Transform(AxisBox& out, const AxisBox& box, const Matrix& m);

    // ContainmentTouching, ContainmentInside or ContainmentOutside.
    static int ClassifyPoint(const AxisBox& box, const Vector3& p);
    // ContainmentInside when every corner of other is inside box,
    // ContainmentTouching when at least one is, else ContainmentOutside.
    static int ClassifyBox(const AxisBox& box, const AxisBox& other);
    // True when a and b share any point (touching counts).
    static bool Overlaps(const AxisBox& a, const AxisBox& b);

    Vector3 centre;
    Vector3 size;
};

// The base of objects that carry bounds. The box starts unset and not valid.
class BoundingBox
{
public:
    BoundingBox() = default;
    virtual ~BoundingBox() = default;

    // Recomputes the box from the owner's data; the base has none and returns
    // false without changing anything.
    virtual bool ComputeBounds() { return false; }

    const AxisBox& GetBox() const { return box; }
    bool IsValid() const { return valid; }

protected:
    AxisBox box;
    bool valid = false;
};
