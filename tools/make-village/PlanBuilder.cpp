// Places the village: the square, the streets and their junctions, the church, the houses along
// the streets, fences, lamps and pines, all from seeded random numbers.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "Noise.h"
#include "PropsFile.h"
#include "SeededRandom.h"
#include "VillagePlan.h"

namespace varnholm::media
{
namespace
{

float Radians(double degrees)
{
    return float(degrees) * kPi / 180.0f;
}

// The unit vector at angle theta from +z towards +x.
Vec2 Heading(float theta)
{
    // theta 0 gives (0,1), i.e. +z; theta π/2 gives (1,0), +x.
    return Vec2(std::sin(theta), std::cos(theta));
}

Vec2 Range(const PropsMap& props, const char* key)
{
    // Reads a two-number entry as a (min, max) pair for Pick.
    const std::vector<double> values = RequireNumbers(props, key, 2);
    return Vec2(float(values[0]), float(values[1]));
}

float Pick(Random& random, Vec2 range)
{
    return random.Uniform(range.x, range.y);
}

// A ring road round the centre: its radius wobbles smoothly with the angle.
struct Ring
{
    float radius, wobble;
    uint32_t seed;
    float RadiusAt(float theta) const
    {
        // The angle is turned into a fraction of a turn, so the noise input runs from 0 to 4 round
        // the ring.
        const float turns = theta / (2 * kPi);
        return radius + wobble * FractalNoise(turns * 4, 0.5f, seed, 3, 0.5f, 4, 0);
    }
    Vec2 At(float theta) const { return Heading(theta) * RadiusAt(theta); }
};

Polyline RingLine(const Ring& ring, float step)
{
    std::vector<Vec2> controls;
    // 36 control points, one every 10 degrees, joined into a closed smooth curve sampled every
    // step units.
    for (int i = 0; i < 36; ++i)
        controls.push_back(ring.At(2 * kPi * float(i) / 36));
    return SmoothCurve(controls, true, step);
}

std::vector<Vec2> RoundedRectangle(float halfWidth, float halfDepth, float corner)
{
    std::vector<Vec2> outline;
    // Arc centres sit corner units in from each rectangle corner.
    const Vec2 centres[4] = {{halfWidth - corner, halfDepth - corner},
                             {-(halfWidth - corner), halfDepth - corner},
                             {-(halfWidth - corner), -(halfDepth - corner)},
                             {halfWidth - corner, -(halfDepth - corner)}};
    // Four quarter arcs of 7 points each (28 in all), in order of increasing angle from the +x,+z
    // corner; the straight sides join consecutive arcs.
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= 6; ++i)
        {
            const float a = kPi * 0.5f * (float(c) + float(i) / 6.0f);
            outline.push_back(centres[c] + Vec2(std::cos(a), std::sin(a)) * corner);
        }
    return outline;
}

// Where the ray from the centre at angle theta leaves a convex outline.
Vec2 Exit(const std::vector<Vec2>& outline, float theta)
{
    const Vec2 d = Heading(theta);
    float best = 0;
    for (size_t i = 0; i < outline.size(); ++i)
    {
        const Vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
        const Vec2 e = b - a;
        const float denominator = Cross(d, e);
        if (std::fabs(denominator) < 1e-6f)
            continue;
        // Solves a + u·e = t·d: t is the distance along the ray, u the position on the edge (0 to
        // 1). The farthest hit is kept; with no hit the centre itself is returned.
        const float t = Cross(a, e) / denominator;
        const float u = Cross(a, d) / denominator;
        if (t > 0 && u >= 0 && u <= 1)
            best = std::max(best, t);
    }
    return d * best;
}

// Build's order matters, since each step reads what earlier ones put in plan_. Streets need the
// square. The church test needs the streets. Lamps avoid the church and are in place before
// houses, so houses avoid lamps and fences can check them. Pines come after everything they must
// avoid.
class Planner
{
public:
    Planner(const PropsMap& layout, const PropsMap& houses) : layout_(layout), houses_(houses),
        seed_(uint64_t(RequireNumber(layout, "Seed")))
    {
    }

    VillagePlan Build()
    {
        Square();
        Streets();
        Church();
        // The church stands by the square, clear of every street.
        for (size_t i = 0; i < plan_.obstacles.size(); ++i)
            if (FootprintClearance(plan_.obstacles[i].outline) < 12)
                throw std::runtime_error("layout.props: a street runs through the church");
        Lamps();
        Houses();
        Pines();
        Ground();
        return std::move(plan_);
    }

private:
    // Each item draws from its own stream, keyed by a number offset per kind: 100+ radials, 1000+
    // house candidates, 20000+ and 40000+ pines.
    Random RandomFor(uint64_t item) const { return Random(ItemSeed(seed_, item)); }

    void Square()
    {
        const PropsNode& square = RequireProp(layout_, "Square");
        plan_.square = RoundedRectangle(float(RequireNumber(square, "HalfWidth")),
                                        float(RequireNumber(square, "HalfDepth")),
                                        float(RequireNumber(square, "Corner")));
        plan_.squareHeight = float(RequireNumber(square, "Height"));
    }

    int AddNode(Vec2 position, bool deadEnd = false)
    {
        plan_.nodes.push_back({position, deadEnd});
        // A node's index is its position in plan_.nodes; edges refer to nodes by it.
        return int(plan_.nodes.size()) - 1;
    }

    void AddEdge(int from, int to, const Polyline& line, float a, float b)
    {
        // The edge's shape is the piece of line between arc lengths a and b.
        plan_.edges.push_back({from, to, line.Piece(a, b, step_)});
    }

    void Streets()
    {
        const PropsNode& streets = RequireProp(layout_, "Streets");
        width_ = float(RequireNumber(streets, "Width"));
        step_ = float(RequireNumber(streets, "Step"));
        const PropsNode& innerProps = RequireProp(streets, "InnerRing");
        const PropsNode& outerProps = RequireProp(streets, "OuterRing");
        const Ring inner{float(RequireNumber(innerProps, "Radius")), float(RequireNumber(innerProps, "Wobble")),
                         uint32_t(ItemSeed(seed_, 11))};
        const Ring outer{float(RequireNumber(outerProps, "Radius")), float(RequireNumber(outerProps, "Wobble")),
                         uint32_t(ItemSeed(seed_, 12))};
        const Polyline innerLine = RingLine(inner, step_);
        const Polyline outerLine = RingLine(outer, step_);
        plan_.streets.push_back({"InnerRing", innerLine, width_, float(RequireNumber(innerProps, "Height"))});
        plan_.streets.push_back({"OuterRing", outerLine, width_, float(RequireNumber(outerProps, "Height"))});

        std::vector<double> angles = RequireNumbers(streets, "Radials");
        const std::vector<double> leaving = RequireNumbers(streets, "LeaveVillage");
        const float edgeRadius = float(RequireNumber(streets, "EdgeRadius"));
        const float radialHeight = float(RequireNumber(streets, "RadialHeight"));
        // Angles are in degrees; sorting makes neighbouring entries neighbouring radials, which
        // the ring arcs below rely on.
        std::sort(angles.begin(), angles.end());
        std::vector<int> innerNodes, outerNodes, squareNodes;
        std::vector<float> innerAt, outerAt;
        for (size_t i = 0; i < angles.size(); ++i)
        {
            const float theta = Radians(angles[i]);
            Random random = RandomFor(100 + i);
            const Vec2 squarePoint = Exit(plan_.square, theta);
            const Vec2 a = inner.At(theta), b = outer.At(theta);
            auto wobble = [&](Vec2 p, Vec2 q, float reach) {
                const Vec2 middle = (p + q) * 0.5f;
                return middle + Perpendicular(Normalize(q - p)) * random.Uniform(-reach, reach);
            };
            // A lead-in 14 units inside the square, the square's edge, a sideways-jittered
            // midpoint (up to 22), the inner ring, another jittered midpoint (up to 45), the outer
            // ring.
            std::vector<Vec2> controls = {squarePoint - Heading(theta) * 14, squarePoint,
                                          wobble(squarePoint, a, 22), a, wobble(a, b, 45), b};
            // An exact match of the number, so a LeaveVillage entry must equal a Radials entry.
            const bool leaves = std::find(leaving.begin(), leaving.end(), angles[i]) != leaving.end();
            Vec2 end;
            if (leaves)
            {
                // A leaving radial runs on to edgeRadius, its heading jittered by up to 0.08 rad,
                // and ends in a dead-end node.
                end = Heading(theta + random.Uniform(-0.08f, 0.08f)) * edgeRadius;
                controls.push_back(wobble(b, end, 45));
                controls.push_back(end);
            }
            const Polyline radial = SmoothCurve(controls, false, step_);
            char name[32];
            // Names follow the sorted order: Radial1, Radial2, and so on.
            std::snprintf(name, sizeof name, "Radial%zu", i + 1);
            plan_.streets.push_back({name, radial, width_, radialHeight});

            const int s = AddNode(squarePoint), ai = AddNode(a), bi = AddNode(b);
            squareNodes.push_back(s);
            innerNodes.push_back(ai);
            outerNodes.push_back(bi);
            // Ring crossings as arc lengths along each ring, used to cut the ring arcs.
            innerAt.push_back(innerLine.Project(a));
            outerAt.push_back(outerLine.Project(b));
            // The radial is split into edges at the arc lengths nearest its square, inner and
            // outer points.
            const float sAt = radial.Project(squarePoint), aAt = radial.Project(a), bAt = radial.Project(b);
            AddEdge(s, ai, radial, sAt, aAt);
            AddEdge(ai, bi, radial, aAt, bAt);
            if (leaves)
                AddEdge(bi, AddNode(end, true), radial, bAt, radial.Length());
        }
        for (size_t i = 0; i < angles.size(); ++i)
        {
            const size_t j = (i + 1) % angles.size();
            // Joins radial i to the next radial j along a ring. If j's arc length is not past i's
            // (the ring's start lies between), a ring length is added: with length 2000, 1900 to
            // 100 becomes 1900 to 2100.
            auto arc = [&](const Polyline& ring, const std::vector<int>& nodes, const std::vector<float>& at) {
                float to = at[j];
                if (to <= at[i])
                    to += ring.Length();
                AddEdge(nodes[i], nodes[j], ring, at[i], to);
            };
            arc(innerLine, innerNodes, innerAt);
            arc(outerLine, outerNodes, outerAt);
        }
        // Across the square, between streets that meet it at least a quarter turn apart.
        for (size_t i = 0; i < angles.size(); ++i)
            for (size_t j = i + 1; j < angles.size(); ++j)
            {
                // The gap in degrees is folded to 0–180: angles 350 and 20 give 330, then 30, and
                // are skipped.
                const float apart = std::fabs(float(angles[j] - angles[i]));
                if (std::min(apart, 360 - apart) < 90)
                    continue;
                const Vec2 p = plan_.nodes[size_t(squareNodes[i])].position;
                const Vec2 q = plan_.nodes[size_t(squareNodes[j])].position;
                const Polyline crossing = SmoothCurve({p, (p + q) * 0.5f, q}, false, step_);
                AddEdge(squareNodes[i], squareNodes[j], crossing, 0, crossing.Length());
            }
    }

    // Clearance of p from every street's surface (negative on a street).
    float StreetClearance(Vec2 p) const
    {
        float best = 1e30f;
        for (const Street& street : plan_.streets)
            best = std::min(best, street.line.DistanceTo(p) - street.width / 2);
        return best;
    }

    // Corner distances alone would miss a street passing between corners, so each street's sampled
    // points are also measured against the polygon. Corners are also measured against the square.
    float FootprintClearance(const std::vector<Vec2>& footprint) const
    {
        float best = 1e30f;
        for (const Street& street : plan_.streets)
        {
            for (const Vec2& corner : footprint)
                best = std::min(best, street.line.DistanceTo(corner) - street.width / 2);
            // Street points inside or near the footprint (a street passing between corners).
            for (const Vec2& point : street.line.Points())
                best = std::min(best, DistanceToPolygon(point, footprint) - street.width / 2);
        }
        for (const Vec2& corner : footprint)
            best = std::min(best, DistanceToPolygon(corner, plan_.square));
        return best;
    }

    // A circle obstacle (empty outline) is tested from its centre with radius plus margin. A box
    // obstacle has its corners tested against the footprint and the footprint's corners against
    // the box.
    bool Overlaps(const std::vector<Vec2>& footprint, float margin) const
    {
        for (const Obstacle& obstacle : plan_.obstacles)
        {
            if (obstacle.outline.empty())
            {
                if (DistanceToPolygon(obstacle.centre, footprint) < obstacle.radius + margin)
                    return true;
                continue;
            }
            for (const Vec2& corner : footprint)
                if (DistanceToPolygon(corner, obstacle.outline) < margin)
                    return true;
            for (const Vec2& corner : obstacle.outline)
                if (DistanceToPolygon(corner, footprint) < margin)
                    return true;
        }
        return false;
    }

    void AddBoxObstacle(const std::vector<Vec2>& outline, float top)
    {
        Obstacle obstacle;
        obstacle.outline = outline;
        // The centre is the mean of the corners.
        for (const Vec2& p : outline)
            obstacle.centre += p * (1.0f / float(outline.size()));
        obstacle.top = top;
        plan_.obstacles.push_back(obstacle);
    }

    void AddCircleObstacle(Vec2 centre, float radius, float top)
    {
        Obstacle obstacle;
        obstacle.centre = centre;
        obstacle.radius = radius;
        obstacle.top = top;
        plan_.obstacles.push_back(obstacle);
    }

    void Church()
    {
        const PropsNode& props = RequireProp(layout_, "Church");
        ::varnholm::media::Church& church = plan_.church;
        church.naveWidth = float(RequireNumber(props, "NaveWidth"));
        church.naveLength = float(RequireNumber(props, "NaveLength"));
        church.wallHeight = float(RequireNumber(props, "WallHeight"));
        church.pitch = Radians(RequireNumber(props, "Pitch"));
        church.towerSize = float(RequireNumber(props, "TowerSize"));
        church.towerHeight = float(RequireNumber(props, "TowerHeight"));
        church.spireHeight = float(RequireNumber(props, "SpireHeight"));
        float squareTop = 0;
        // The square's largest z; the church front stands Gap beyond it on the +z axis.
        for (const Vec2& p : plan_.square)
            squareTop = std::max(squareTop, p.y);
        church.front = Vec2(0, squareTop + float(RequireNumber(props, "Gap")));
        church.angle = 0;
        const float t = church.towerSize / 2;
        // The tower is a square of side towerSize behind the front point, its top including the
        // spire.
        AddBoxObstacle(Rectangle2(church.front + Vec2(0, t), t, t), church.towerHeight + church.spireHeight);
        // Ridge height: wall plus half the width times tan(pitch); width 60 at 45° gives wall +
        // 30.
        const float naveTop = church.wallHeight + church.naveWidth / 2 * std::tan(church.pitch);
        // The nave box is padded by 6 on each side and starts 0.6 tower sizes beyond the front;
        // its top is 8 above the ridge.
        AddBoxObstacle(Rectangle2(church.front + Vec2(0, church.towerSize * 0.6f + church.naveLength / 2),
                                  church.naveWidth / 2 + 6, church.naveLength / 2 + 6),
                       naveTop + 8);
    }

    static std::vector<Vec2> Rectangle2(Vec2 centre, float halfX, float halfZ, float angle = 0)
    {
        // ax and az are the rectangle's axes turned by angle; the corners go round in order.
        const Vec2 ax(std::cos(angle), -std::sin(angle));
        const Vec2 az(std::sin(angle), std::cos(angle));
        return {centre - ax * halfX - az * halfZ, centre + ax * halfX - az * halfZ,
                centre + ax * halfX + az * halfZ, centre - ax * halfX + az * halfZ};
    }

    void Houses()
    {
        const PropsNode& props = RequireProp(layout_, "Houses");
        const PropsNode& size = RequireProp(houses_, "Size");
        const int count = int(RequireNumber(props, "Count"));
        const Vec2 setback = Range(props, "Setback"), gap = Range(props, "Gap");
        const float margin = float(RequireNumber(props, "Margin"));
        const float nearRadius = float(RequireNumber(props, "Near")), farRadius = float(RequireNumber(props, "Far"));
        const float nearChance = float(RequireNumber(props, "NearChance"));
        const float midChance = float(RequireNumber(props, "MidChance"));
        const float farChance = float(RequireNumber(props, "FarChance"));
        const float fenceChance = float(RequireNumber(props, "FenceChance"));
        const Vec2 widthRange = Range(size, "Width"), depthRange = Range(size, "Depth");
        const Vec2 oneStorey = Range(size, "OneStorey"), twoStorey = Range(size, "TwoStorey");
        const float twoChance = float(RequireNumber(size, "TwoStoreyChance"));
        const Vec2 pitch = Range(size, "Pitch");
        const float gableChance = float(RequireNumber(size, "GableToStreet"));
        const float chimneyChance = float(RequireNumber(size, "ChimneyChance"));

        std::vector<std::pair<std::string, float>> walls;
        float wallWeight = 0;
        for (const PropsNode* wall : PropChildren(RequireProp(houses_, "Walls")))
        {
            // Texture and weight pairs for the weighted pick below; wallWeight is their total.
            walls.emplace_back(PropText(*wall, "Texture", ""), float(RequireNumber(*wall, "Weight")));
            wallWeight += walls.back().second;
        }
        std::vector<std::string> doors;
        for (const PropsNode* door : PropChildren(RequireProp(houses_, "Doors")))
            doors.push_back(door->value.Text());

        // The church's two boxes are the first obstacles; houses are placed against them and
        // against each other.
        // Radials first (the lanes out of the square), then the inner ring, then the outer.
        std::vector<const Street*> order;
        for (const Street& street : plan_.streets)
            if (street.name.rfind("Radial", 0) == 0)
                order.push_back(&street);
        for (const Street& street : plan_.streets)
            if (street.name.rfind("Radial", 0) != 0)
                order.push_back(&street);
        // Advances for every candidate, accepted or not, so each candidate position draws from its
        // own stream.
        uint64_t candidate = 0;
        for (const Street* streetPointer : order)
        {
            const Street& street = *streetPointer;
            for (int side = -1; side <= 1; side += 2)
            {
                // Slots start 30 units in from each end of the street and stop 30 before its far
                // end.
                float at = 30;
                while (at < street.line.Length() - 30)
                {
                    Random random = RandomFor(1000 + candidate++);
                    House house;
                    house.width = Pick(random, widthRange);
                    house.depth = Pick(random, depthRange);
                    const float middle = at + house.width / 2;
                    const Vec2 point = street.line.PointAt(middle);
                    const Vec2 tangent = street.line.TangentAt(middle);
                    // out is the street's normal on this side (side is -1 or +1).
                    const Vec2 out = Perpendicular(tangent) * float(side);
                    const float back = street.width / 2 + Pick(random, setback);
                    house.centre = point + out * (back + house.depth / 2);
                    // Local +x along the street, local -z towards it.
                    const Vec2 localZ = out;
                    // Chosen so HouseAxes' z equals out: -sin(angle) = out.x and cos(angle) =
                    // out.y, then turned by up to ±0.07 rad.
                    house.angle = std::atan2(-localZ.x, localZ.y) + random.Uniform(-0.07f, 0.07f);
                    const float r = Length(house.centre);
                    // The acceptance chance depends on distance from the village centre: near, mid
                    // or far.
                    const float chance = r < nearRadius ? nearChance : (r < farRadius ? midChance : farChance);
                    const std::vector<Vec2> footprint = HouseFootprint(house, 0);
                    // A rejected candidate only moves the slot on by 12 units; this includes a
                    // lost chance roll, a street within 14, overlap with the footprint grown by 8,
                    // or the count already reached.
                    if (!random.Chance(chance) || FootprintClearance(footprint) < 14 ||
                        Overlaps(HouseFootprint(house, 8), margin) || int(plan_.houses.size()) >= count)
                    {
                        at += 12;
                        continue;
                    }
                    house.wallHeight = random.Chance(twoChance) ? Pick(random, twoStorey) : Pick(random, oneStorey);
                    house.pitch = Radians(Pick(random, pitch));
                    house.ridgeAlongWidth = !random.Chance(gableChance);
                    house.chimney = random.Chance(chimneyChance);
                    house.fence = random.Chance(fenceChance);
                    // Weighted pick: weights are subtracted until the choice goes negative;
                    // weights 3 and 1 with choice 3.5 pick the second. If rounding never goes
                    // negative, the last texture stays.
                    float choice = random.Uniform(0, wallWeight);
                    for (const auto& [texture, weight] : walls)
                    {
                        house.walls = texture;
                        if ((choice -= weight) < 0)
                            break;
                    }
                    house.door = doors[random.Below(uint32_t(doors.size()))];
                    // The house's seed follows its index among placed houses.
                    house.seed = ItemSeed(seed_, 5000 + plan_.houses.size());
                    plan_.houses.push_back(house);
                    // The obstacle is the footprint grown by 6, topped 20 above the ridge.
                    const float ridge = house.wallHeight + house.depth * 0.5f * std::tan(house.pitch) + 20;
                    AddBoxObstacle(HouseFootprint(house, 6), ridge);
                    if (house.fence)
                        AddFence(house, street, side);
                    // The next slot starts after this house plus a random gap.
                    at += house.width + Pick(random, gap);
                }
            }
        }
        std::printf("make-village: %zu houses placed\n", plan_.houses.size());
    }

public:
    // A house's local axes on the ground: +x along its front, +z away from the street.
    static void HouseAxes(const House& house, Vec2& x, Vec2& z)
    {
        // z points away from the street, since Houses chooses the angle so that z equals out.
        x = Vec2(std::cos(house.angle), std::sin(house.angle));
        z = Vec2(-std::sin(house.angle), std::cos(house.angle));
    }

    static std::vector<Vec2> HouseFootprint(const House& house, float grow)
    {
        Vec2 x, z;
        HouseAxes(house, x, z);
        // The footprint grows by grow on every side; corners go round in order.
        const float hx = house.width / 2 + grow, hz = house.depth / 2 + grow;
        return {house.centre - x * hx - z * hz, house.centre + x * hx - z * hz, house.centre + x * hx + z * hz,
                house.centre - x * hx + z * hz};
    }

private:
    // A fence along the front of the yard, halfway between the street and the house.
    void AddFence(const House& house, const Street& street, int side)
    {
        Vec2 x, z;
        HouseAxes(house, x, z);
        // The middle of the house's street-facing side.
        const Vec2 frontMiddle = house.centre - z * (house.depth / 2);
        const float streetDistance = street.line.DistanceTo(frontMiddle) - street.width / 2;
        // The fence sits the smaller of 9 short of the street edge and halfway plus 4; 30 units of
        // yard gives min(21, 19) = 19. Under 6 there is no fence.
        const float inset = std::min(streetDistance - 9.0f, streetDistance * 0.5f + 4);
        if (inset < 6)
            return;
        const Vec2 line = frontMiddle - z * inset;
        // The fence runs 14 units past each end of the house.
        const float half = house.width / 2 + 14;
        std::vector<Vec2> fence = {line - x * half, line + x * half};
        // Keep away from junctions, crossing streets and lamp posts.
        if (StreetClearance(fence[0]) < 9 || StreetClearance(fence[1]) < 9)
            return;
        for (const LampPost& lamp : plan_.lamps)
            if (DistanceToPolygon(lamp.position, {fence[0] - z * 0.5f, fence[1] - z * 0.5f, fence[1] + z * 0.5f,
                                                  fence[0] + z * 0.5f}) < 8)
                return;
        // The fence records the house just pushed, since Houses adds the house before calling
        // here.
        plan_.fences.push_back({fence, plan_.houses.size() - 1});
        // The obstacle is a strip 3 units thick and 11 high along the fence.
        AddBoxObstacle({fence[0] - z * 1.5f, fence[1] - z * 1.5f, fence[1] + z * 1.5f, fence[0] + z * 1.5f}, 11);
        (void)side;
    }

    // Lamps along the inner ring, the inner radials and round the square, alternating sides
    // and blink groups along each street; two beside the church door.
    void Lamps()
    {
        const PropsNode& props = RequireProp(layout_, "Lamps");
        const float spacing = float(RequireNumber(props, "Spacing"));
        const float outerSpacing = float(RequireNumber(props, "OuterSpacing"));
        const float offset = float(RequireNumber(props, "Offset"));
        const float junctionClearance = float(RequireNumber(props, "JunctionClearance"));
        const float litRadius = float(RequireNumber(props, "RadialReach"));
        int number = 1;
        // A lamp within 6 of any obstacle is refused. An accepted one becomes a circle obstacle
        // (radius 4.6, top 46), and number counts every lamp placed across the village.
        auto place = [&](Vec2 p, const std::string& prefix) {
            for (const Obstacle& obstacle : plan_.obstacles)
            {
                const float d = obstacle.outline.empty() ? Length(p - obstacle.centre) - obstacle.radius
                                                         : DistanceToPolygon(p, obstacle.outline);
                if (d < 6)
                    return false;
            }
            plan_.lamps.push_back({p, prefix + "_" + std::to_string(number), number});
            AddCircleObstacle(p, 4.6f, 46);
            ++number;
            return true;
        };
        // Dead-end nodes do not count, since no other street meets there.
        auto nearJunction = [&](Vec2 p) {
            for (const StreetNode& node : plan_.nodes)
                if (!node.deadEnd && Length(p - node.position) < junctionClearance + width_ / 2)
                    return true;
            return false;
        };
        // The church door first: group 2 ("Lamp_").
        const Vec2 door = plan_.church.front;
        // Both door lamps take the prefix "Lamp", apart from the A/B lamps along the streets.
        place(door + Vec2(-22, -14), "Lamp");
        place(door + Vec2(22, -14), "Lamp");
        for (const Street& street : plan_.streets)
        {
            const bool radial = street.name.rfind("Radial", 0) == 0;
            const float step = street.name == "OuterRing" ? outerSpacing : spacing;
            int along = 0;
            // The first site is half a step in; outer-ring lamps use their own spacing.
            for (float at = step * 0.5f; at < street.line.Length() - 20; at += step)
            {
                const Vec2 p = street.line.PointAt(at);
                // Radial lamps stop once the street leaves RadialReach of the centre.
                if (radial && Length(p) > litRadius)
                    break;
                // The side and prefix alternate with along, which advances only when a lamp is
                // placed, so a refused site keeps the same side.
                const Vec2 out = Perpendicular(street.line.TangentAt(at)) * (along % 2 ? 1.0f : -1.0f);
                const Vec2 site = p + out * offset;
                if (nearJunction(p) || DistanceToPolygon(site, plan_.square) < 4)
                    continue;
                if (place(site, along % 2 ? "LampB" : "LampA"))
                    ++along;
            }
        }
        // Round the square, at its four corners.
        for (int corner = 0; corner < 4; ++corner)
        {
            const float a = kPi * 0.25f + kPi * 0.5f * float(corner);
            // Diagonals at 45° plus quarter turns, 86% of the way from the centre to the square's
            // edge.
            const Vec2 p = Exit(plan_.square, a) * 0.86f;
            place(p, corner % 2 ? "LampB" : "LampA");
        }
        std::printf("make-village: %zu lamps placed\n", plan_.lamps.size());
    }

    void Pines()
    {
        const PropsNode& props = RequireProp(layout_, "Pines");
        const int village = int(RequireNumber(props, "Village"));
        const float villageRadius = float(RequireNumber(props, "VillageRadius"));
        const int forest = int(RequireNumber(props, "Forest"));
        const float forestInner = float(RequireNumber(props, "ForestInner"));
        const float forestOuter = float(RequireNumber(props, "ForestOuter"));
        const Vec2 villageHeight = Range(props, "VillageHeight"), forestHeight = Range(props, "ForestHeight");
        const int tiers = int(RequireNumber(props, "Tiers")), forestTiers = int(RequireNumber(props, "ForestTiers"));
        // Pines keep radius+10 from streets and the square. They may overlap obstacles somewhat:
        // circles need half the pine radius plus 4, boxes 0.6 of it plus 4.
        auto fits = [&](const Pine& pine) {
            if (StreetClearance(pine.position) < pine.radius + 10)
                return false;
            if (DistanceToPolygon(pine.position, plan_.square) < pine.radius + 10)
                return false;
            for (const Obstacle& obstacle : plan_.obstacles)
            {
                const float d = obstacle.outline.empty() ? Length(pine.position - obstacle.centre) - obstacle.radius
                                                         : DistanceToPolygon(pine.position, obstacle.outline);
                if (d < pine.radius * (obstacle.outline.empty() ? 0.5f : 0.6f) + 4)
                    return false;
            }
            return true;
        };
        uint64_t attempt = 0;
        int placed = 0;
        // Up to 40 tries per wanted pine; the count placed can fall short.
        for (int tries = 0; placed < village && tries < village * 40; ++tries)
        {
            Random random = RandomFor(20000 + attempt++);
            Pine pine;
            // The square root spreads pines evenly over the disc's area; the 0.04 lower bound
            // keeps them at least 0.2 radii from the centre.
            const float r = villageRadius * std::sqrt(random.Uniform(0.04f, 1.0f));
            pine.position = Heading(random.Uniform(0, 2 * kPi)) * r;
            pine.height = Pick(random, villageHeight);
            pine.radius = pine.height * random.Uniform(0.3f, 0.38f);
            pine.tiers = tiers;
            pine.seed = ItemSeed(seed_, 30000 + attempt);
            if (!fits(pine))
                continue;
            plan_.pines.push_back(pine);
            // The 1.08 factor keeps later pines and items slightly apart from this one.
            AddCircleObstacle(pine.position, pine.radius * 1.08f, pine.height);
            ++placed;
        }
        // attempt is not reset, so forest streams carry on from where the village pines stopped.
        placed = 0;
        for (int tries = 0; placed < forest && tries < forest * 40; ++tries)
        {
            Random random = RandomFor(40000 + attempt++);
            Pine pine;
            // Denser towards the outside: the forest closes in.
            const float t = std::sqrt(random.Uniform(0, 1));
            pine.position = Heading(random.Uniform(0, 2 * kPi)) * (forestInner + (forestOuter - forestInner) * t);
            pine.height = Pick(random, forestHeight);
            pine.radius = pine.height * random.Uniform(0.28f, 0.34f);
            pine.tiers = forestTiers;
            pine.forest = true;
            pine.seed = ItemSeed(seed_, 50000 + attempt);
            if (!fits(pine))
                continue;
            plan_.pines.push_back(pine);
            AddCircleObstacle(pine.position, pine.radius * 1.08f, pine.height);
            ++placed;
        }
        std::printf("make-village: %zu pines placed\n", plan_.pines.size());
    }

    void Ground()
    {
        const PropsNode& props = RequireProp(layout_, "Ground");
        plan_.groundRadius = float(RequireNumber(props, "Radius"));
        plan_.flatRadius = float(RequireNumber(props, "FlatRadius"));
        plan_.hillHeight = float(RequireNumber(props, "HillHeight"));
        plan_.groundSeed = uint32_t(ItemSeed(seed_, 7));
        const PropsNode& backdrop = RequireProp(layout_, "Backdrop");
        plan_.backdropPieces = int(RequireNumber(backdrop, "Pieces"));
        plan_.backdropApothem = float(RequireNumber(backdrop, "Apothem"));
        plan_.backdropBottom = float(RequireNumber(backdrop, "Bottom"));
        plan_.backdropTop = float(RequireNumber(backdrop, "Top"));
    }

    const PropsMap& layout_;
    const PropsMap& houses_;
    uint64_t seed_;
    float width_ = 40, step_ = 8;
    VillagePlan plan_;
};

}  // namespace

float VillagePlan::GroundHeight(Vec2 p) const
{
    const float r = Length(p);
    // Flat ground inside flatRadius; beyond it the height rises over the next 1200 units, scaled
    // by noise.
    if (r <= flatRadius)
        return 0;
    const float rise = SmoothStep(flatRadius, flatRadius + 1200, r);
    return hillHeight * rise * (0.65f + 0.35f * FractalNoise(p.x / 700, p.y / 700, groundSeed, 3));
}

VillagePlan BuildPlan(const PropsMap& layout, const PropsMap& houses)
{
    // Each call builds a fresh Planner, so plans share no state.
    return Planner(layout, houses).Build();
}

}  // namespace varnholm::media
