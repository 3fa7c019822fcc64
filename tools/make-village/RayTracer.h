#pragma once

#include <cstdint>
#include <vector>

#include "VectorMath.h"

namespace varnholm::media
{

// A bounding volume hierarchy over triangles, for the light bake's shadow and occlusion rays
// and the preview's camera rays.
class RayTracer
{
public:
    struct Hit
    {
        float distance = 0;
        uint32_t triangle = 0;  // index in the order the triangles were given
        float u = 0, v = 0;     // barycentric weights of the second and third corner
    };

    // Takes the triangles' corners, three per triangle.
    explicit RayTracer(std::vector<Vec3> corners);

    size_t Triangles() const { return corners_.size() / 3; }
    // The nearest hit along origin + t * direction for t in (0, maxDistance); false when none.
    // direction need not be unit length; distances are in its units.
    bool Nearest(const Vec3& origin, const Vec3& direction, float maxDistance, Hit& hit) const;
    // True when anything lies along the ray before maxDistance.
    bool Occluded(const Vec3& origin, const Vec3& direction, float maxDistance) const;

private:
    struct Node
    {
        Vec3 low, high;
        uint32_t first = 0;  // first child (inner node) or first triangle (leaf)
        uint32_t count = 0;  // triangles in a leaf; 0 for an inner node
    };

    void Build(uint32_t node, uint32_t first, uint32_t count, int depth);
    template <bool AnyHit>
    bool Trace(const Vec3& origin, const Vec3& direction, float maxDistance, Hit* hit) const;

    std::vector<Vec3> corners_;       // as given
    std::vector<uint32_t> order_;     // triangle indices in leaf order
    std::vector<Vec3> centroids_;
    std::vector<Node> nodes_;
};

}  // namespace varnholm::media
