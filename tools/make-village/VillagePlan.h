#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VectorMath.h"
#include "data/PropsNode.h"

namespace varnholm::media
{

// A polyline on the ground (x, z), densely sampled, with its running length.
class Polyline
{
public:
    Polyline() = default;
    explicit Polyline(std::vector<Vec2> points, bool closed = false);

    const std::vector<Vec2>& Points() const { return points_; }
    bool Closed() const { return closed_; }
    float Length() const { return lengths_.empty() ? 0 : lengths_.back(); }
    // The point and unit tangent at arc length s (clamped, or wrapped when closed).
    Vec2 PointAt(float s) const;
    Vec2 TangentAt(float s) const;
    // The arc length of the point nearest p, and its distance.
    float Project(Vec2 p, float* distance = nullptr) const;
    float DistanceTo(Vec2 p) const;
    // The piece from arc length a to b (b < a runs backwards; closed lines wrap), sampled every
    // step units.
    Polyline Piece(float a, float b, float step) const;

private:
    std::vector<Vec2> points_;
    std::vector<float> lengths_;  // at each point (and, closed, back at the first)
    bool closed_ = false;
};

// A smooth curve through control points (Catmull-Rom), sampled every step units.
Polyline SmoothCurve(const std::vector<Vec2>& controls, bool closed, float step);

struct Street
{
    std::string name;
    Polyline line;
    float width = 40;
    float surfaceHeight = 0.3f;  // above the ground, so crossing streets do not fight
};

// A junction or end of the street network, and the stretches of street between them that walks
// follow.
struct StreetNode
{
    Vec2 position;
    bool deadEnd = false;
};
struct StreetEdge
{
    int from = 0, to = 0;
    Polyline line;  // from 'from' to 'to'
};

struct House
{
    Vec2 centre;
    float angle = 0;  // local +x along the street; local -z faces the street
    float width = 0, depth = 0, wallHeight = 0, pitch = 0;
    bool ridgeAlongWidth = true;
    bool fence = false;
    bool chimney = true;
    std::string walls, door;
    uint64_t seed = 0;
};

struct Church
{
    Vec2 front;      // middle of the tower's front wall, where the door is
    float angle = 0;  // the nave runs from the front along local +z
    float naveWidth = 0, naveLength = 0, wallHeight = 0, pitch = 0;
    float towerSize = 0, towerHeight = 0, spireHeight = 0;
};

struct Pine
{
    Vec2 position;
    float height = 0;
    float radius = 0;  // of the lowest tier
    int tiers = 5;
    bool forest = false;
    uint64_t seed = 0;
};

// A fence along the front of a house's yard.
struct Fence
{
    std::vector<Vec2> line;
    size_t house = 0;  // its house's index
};

struct LampPost
{
    Vec2 position;
    std::string name;  // the marker's: "LampA_<n>", "LampB_<n>" or "Lamp_<n>"
    int number = 0;    // shared by the marker and its post ("Post_<n>")
};

// Something a camera must keep clear of, seen from above: a circle of radius reaching up to top,
// or a turned box.
struct Obstacle
{
    std::vector<Vec2> outline;  // convex, empty for a circle
    Vec2 centre;
    float radius = 0;
    float top = 0;
};

// The whole village as placed before any geometry is made.
struct VillagePlan
{
    std::vector<Vec2> square;  // the cobbled square's outline
    float squareHeight = 0.6f;
    std::vector<Street> streets;
    std::vector<StreetNode> nodes;
    std::vector<StreetEdge> edges;
    Church church;
    std::vector<House> houses;
    std::vector<Pine> pines;
    std::vector<LampPost> lamps;
    std::vector<Fence> fences;
    std::vector<Obstacle> obstacles;
    float groundRadius = 0;
    float flatRadius = 0;  // the ground is level (y = 0) inside this radius
    float hillHeight = 0;
    uint32_t groundSeed = 0;
    // The backdrop ring: pieces planes on a regular polygon of that apothem.
    int backdropPieces = 12;
    float backdropApothem = 2750, backdropBottom = -40, backdropTop = 330;

    // The height of the snow surface at (x, z).
    float GroundHeight(Vec2 p) const;
};

// The layout's sources: layout.props and houses.props.
VillagePlan BuildPlan(const PropsMap& layout, const PropsMap& houses);

// Distance from p to a convex polygon (0 inside).
float DistanceToPolygon(Vec2 p, const std::vector<Vec2>& polygon);

}  // namespace varnholm::media
