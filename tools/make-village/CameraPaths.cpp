/*
 * Plans the camera paths. Walks are random, mostly straight routes over the street graph that are
 * smoothed, keyed at equal straight-line spacing, and looked along slightly downward. Flights
 * follow orbit or line routes from the props, keyed at equal arc length and aimed at a target
 * under a pitch limit. PathChecker samples every path against ObstacleClearance and a tilt limit,
 * and walks also against standing still and looking away from the way. A walk retries up to 400
 * routes, while a failing flight throws. The paths are then named c01.cam onward, walks first.
 */
#include "CameraPaths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "CameraPathFile.h"
#include "PropsFile.h"
#include "SeededRandom.h"

namespace varnholm::media
{
namespace
{

constexpr float kDegree = kPi / 180.0f;

// PlanWalks overwrites every field from the props.
struct WalkSettings
{
    int count = 15;
    float speed = 1.2f, eyeHeight = 17, pitch = 6 * kDegree, keyStep = 40;
    float minDuration = 640, maxDuration = 1480, lookAhead = 14, smoothing = 34;
    float clearance = 8, margin = 3, maxLookAngle = 30 * kDegree;
};

// Rotation keys whose neighbours have a positive dot product (the shorter way round).
void AppendRotation(std::vector<AnimationKey>& keys, float time, std::array<float, 4> q)
{
    if (!keys.empty())
    {
        const float* last = keys.back().values;
        if (last[0] * q[0] + last[1] * q[1] + last[2] * q[2] + last[3] * q[3] < 0)
            for (float& c : q)
                c = -c;
    }
    keys.push_back(RotationKey(time, q));
}

// A direction turned down by pitch below the horizontal, keeping its heading.
Vec3 Pitched(Vec3 direction, float pitch)
{
    const Vec2 flat = Normalize(Vec2(direction.x, direction.z));
    return Vec3(flat.x * std::cos(pitch), -std::sin(pitch), flat.y * std::cos(pitch));
}

// Smooths a route's corners: moving averages over a window of the given half length along the
// route, ends kept.
Polyline Smooth(const Polyline& route, float window)
{
    const float step = 4;
    Polyline line = route.Piece(0, route.Length(), step);
    for (int pass = 0; pass < 3; ++pass)
    {
        const std::vector<Vec2>& points = line.Points();
        const int half = int(window / step);
        std::vector<Vec2> smoothed(points.size());
        for (size_t i = 0; i < points.size(); ++i)
        {
            // The reach is capped by the distance to the nearer end. Example: i = 2 gives reach 2,
            // averaging points 0 to 4.
            const int reach = std::min<int>(half, int(std::min(i, points.size() - 1 - i)));
            Vec2 sum;
            for (int k = -reach; k <= reach; ++k)
                sum += points[size_t(int(i) + k)];
            smoothed[i] = sum * (1.0f / float(2 * reach + 1));
        }
        line = Polyline(std::move(smoothed));
    }
    return line;
}

// Checks a keyed path against the plan: a minimum obstacle clearance and an up vector no more than
// about 23° from vertical. When walk is set, it also requires movement and a view within
// maxLookAngle of the direction of travel.
class PathChecker
{
public:
    PathChecker(const VillagePlan& plan, float clearance, float maxLookAngle, bool walk)
        : plan_(plan), clearance_(clearance), maxLookAngle_(maxLookAngle), walk_(walk)
    {
    }

    // Samples the path as the engine does, every half time unit; the first failure, or "".
    std::string Check(const CameraPathKeys& path) const
    {
        const PathSampler sampler(path.positions, path.rotations);
        const float end = path.Duration();
        // Steps are half a time unit apart, so the frame half a unit ahead is the next step's own frame.
        PathSampler::Frame previous = sampler.At(0);
        PathSampler::Frame frame = previous;
        for (float t = 0; t <= end; t += 0.5f)
        {
            const PathSampler::Frame next = sampler.At(std::min(end, t + 0.5f));
            const float clear = ObstacleClearance(plan_, frame.position);
            if (clear < clearance_)
                return "too close to something at t=" + std::to_string(t) + " (" + std::to_string(clear) + ")";
            if (frame.up.y <= 0.92f)
                return "tilted at t=" + std::to_string(t);
            if (walk_)
            {
                // The direction of travel is the central difference between the frames half a unit
                // behind and half a unit ahead.
                const Vec3 travel = next.position - previous.position;
                if (Length(travel) < 1e-3f)
                    return "standing still at t=" + std::to_string(t);
                const float angle =
                    std::acos(std::clamp(Dot(Normalize(travel), Normalize(frame.direction)), -1.0f, 1.0f));
                if (angle > maxLookAngle_)
                    return "looking away from the way at t=" + std::to_string(t);
            }
            previous = frame;
            frame = next;
        }
        return "";
    }

private:
    const VillagePlan& plan_;
    float clearance_, maxLookAngle_;
    bool walk_;
};

// Keys along a smoothed route: positions at equal straight-line spacing (the engine's spline
// takes its tangents from the neighbouring keys, not from their times, so equal steps keep the
// pace even), rotations looking ahead along the position spline itself, slightly down. Empty
// when the route is too short for the duration.
CameraPathKeys WalkKeys(const Polyline& route, const WalkSettings& settings, float duration)
{
    CameraPathKeys path;
    const int keys = int(std::round(duration / settings.keyStep)) + 1;
    const float spacing = settings.speed * settings.keyStep;
    float at = 0;
    Vec2 last = route.PointAt(0);
    path.positions.push_back(PositionKey(0, Vec3(last.x, settings.eyeHeight, last.y)));
    for (int k = 1; k < keys; ++k)
    {
        // The first point along the route a key's spacing away from the last key.
        float s = at;
        // Steps forward 1 unit at a time until the chord from the last key reaches the spacing. It
        // then bisects 20 times within that last unit to find the crossing point.
        while (s < route.Length() && Length(route.PointAt(s) - last) < spacing)
            s += 1;
        // An empty result tells the caller to try another route.
        if (s >= route.Length())
            return CameraPathKeys();
        float low = s - 1, high = s;
        for (int i = 0; i < 20; ++i)
        {
            const float middle = (low + high) / 2;
            (Length(route.PointAt(middle) - last) < spacing ? low : high) = middle;
        }
        at = high;
        last = route.PointAt(at);
        path.positions.push_back(PositionKey(settings.keyStep * float(k), Vec3(last.x, settings.eyeHeight, last.y)));
    }
    const PathSampler sampler(path.positions, {});
    for (int k = 0; k < keys; ++k)
    {
        const float t = settings.keyStep * float(k);
        const float end = path.positions.back().time;
        // The look direction spans lookAhead time units of the position spline. Near the end that
        // window would shrink to nothing, so the last full window is used instead.
        Vec3 ahead = sampler.At(std::min(end, t + settings.lookAhead)).position - sampler.At(t).position;
        if (t + settings.lookAhead > end)
            ahead = sampler.At(end).position - sampler.At(end - settings.lookAhead).position;
        AppendRotation(path.rotations, t, QuaternionLookingAlong(Pitched(ahead, settings.pitch)));
    }
    return path;
}

// A junction to start a walk from, at random: one no walk started from yet while any is left.
int StartNode(const VillagePlan& plan, const std::vector<int>& starts, Random& random)
{
    std::vector<int> fresh, any;
    for (size_t n = 0; n < plan.nodes.size(); ++n)
    {
        if (plan.nodes[n].deadEnd)
            continue;
        any.push_back(int(n));
        if (std::find(starts.begin(), starts.end(), int(n)) == starts.end())
            fresh.push_back(int(n));
    }
    const std::vector<int>& choices = fresh.empty() ? any : fresh;
    if (choices.empty())
        throw std::runtime_error("the street plan has no junction to start a walk from");
    return choices[random.Below(uint32_t(choices.size()))];
}

std::vector<CameraPathKeys> PlanWalks(const VillagePlan& plan, const PropsMap& props, uint64_t seed)
{
    WalkSettings settings;
    settings.count = int(RequireNumber(props, "Count"));
    settings.speed = float(RequireNumber(props, "Speed"));
    settings.eyeHeight = float(RequireNumber(props, "EyeHeight"));
    settings.pitch = float(RequireNumber(props, "Pitch")) * kDegree;
    settings.keyStep = float(RequireNumber(props, "KeyStep"));
    const std::vector<double> duration = RequireNumbers(props, "Duration", 2);
    settings.minDuration = float(duration[0]);
    settings.maxDuration = float(duration[1]);
    settings.lookAhead = float(RequireNumber(props, "LookAhead"));
    settings.smoothing = float(RequireNumber(props, "Smoothing"));
    settings.clearance = float(RequireNumber(props, "Clearance"));
    settings.margin = float(RequireNumber(props, "Margin"));
    settings.maxLookAngle = float(RequireNumber(props, "MaxLookAngle")) * kDegree;
    // The clearance that walks must keep is Clearance plus Margin.
    const PathChecker checker(plan, settings.clearance + settings.margin, settings.maxLookAngle, true);

    std::vector<CameraPathKeys> walks;
    std::vector<int> starts;  // spread the walks' first junctions over the village
    for (int w = 0; w < settings.count; ++w)
    {
        // Each walk's random stream comes only from the seed and its index, so a walk does not
        // change when earlier walks need more attempts.
        Random random(ItemSeed(seed, uint64_t(w) + 1));
        bool found = false;
        std::string lastFault;
        for (int attempt = 0; attempt < 400 && !found; ++attempt)
        {
            // The wanted duration is rounded to a whole number of key steps.
            const float wanted =
                std::round(random.Uniform(settings.minDuration, settings.maxDuration) / settings.keyStep) *
                settings.keyStep;
            // Straight-line key spacing takes a little more of a curving route than its length.
            const float length = wanted * settings.speed * 1.15f + settings.smoothing * 2;
            // A random walk over the street network without turning back, from a junction no
            // earlier walk started from while there are such: walks that begin alike look alike.
            const int node0 = StartNode(plan, starts, random);
            int node = node0;
            std::vector<Vec2> points;
            int previousEdge = -1;
            float travelled = 0;
            Vec2 heading;
            while (travelled < length)
            {
                std::vector<std::pair<int, bool>> choices;  // edge, forwards
                for (size_t e = 0; e < plan.edges.size(); ++e)
                {
                    if (int(e) == previousEdge)
                        continue;
                    if (plan.edges[e].from == node)
                        choices.emplace_back(int(e), true);
                    else if (plan.edges[e].to == node)
                        choices.emplace_back(int(e), false);
                }
                if (choices.empty())
                    break;
                // Prefer going on roughly straight: weight each choice by how little it turns.
                std::vector<float> weights;
                float total = 0;
                for (const auto& [e, forwards] : choices)
                {
                    const std::vector<Vec2>& line = plan.edges[size_t(e)].line.Points();
                    // The direction the edge leaves the current node, taken over up to its first 3
                    // segments from that end.
                    const Vec2 first = forwards ? Normalize(line[std::min<size_t>(3, line.size() - 1)] - line[0])
                                                : Normalize(line[line.size() - 1 - std::min<size_t>(3, line.size() - 1)] -
                                                            line.back());
                    const float straight = previousEdge < 0 ? 1 : Dot(first, heading);
                    // Going straight (dot 1) weighs 2.3, a right angle 1.3, and a turn past about
                    // 102° (dot below -0.2) only 0.02. The first edge has nothing to compare with,
                    // so every choice weighs 2.3.
                    const float weight = straight < -0.2f ? 0.02f : 0.3f + (straight + 1);
                    weights.push_back(weight);
                    total += weight;
                }
                // A roulette pick: the weights are subtracted until pick drops to zero or below.
                // The last choice takes any remainder left by rounding.
                float pick = random.Uniform(0, total);
                size_t chosen = 0;
                while (chosen + 1 < choices.size() && (pick -= weights[chosen]) > 0)
                    ++chosen;
                const auto [edge, forwards] = choices[chosen];
                std::vector<Vec2> line = plan.edges[size_t(edge)].line.Points();
                if (!forwards)
                    std::reverse(line.begin(), line.end());
                // After the first edge, each edge's first point repeats the junction already in
                // the list, so it is skipped.
                for (size_t i = points.empty() ? 0 : 1; i < line.size(); ++i)
                {
                    if (!points.empty())
                        travelled += Length(line[i] - points.back());
                    points.push_back(line[i]);
                }
                heading = Normalize(line.back() - line[line.size() - 1 - std::min<size_t>(3, line.size() - 1)]);
                previousEdge = edge;
                const StreetEdge& taken = plan.edges[size_t(edge)];
                node = forwards ? taken.to : taken.from;
                // The walk ends at a dead end even when it is shorter than wanted.
                if (plan.nodes[size_t(node)].deadEnd)
                    break;
            }
            // Inverts the length formula and rounds down to whole key steps. 1172 units give (1172
            // - 68) / 1.15 / 1.2 / 40 = 20 steps, which is 800.
            const float duration = std::min(wanted, std::floor((travelled - settings.smoothing * 2) / 1.15f /
                                                               settings.speed / settings.keyStep) *
                                                        settings.keyStep);
            // Routes shorter than 400 time units, or with fewer than 3 points, are retried.
            if (duration < 400 || points.size() < 3)
                continue;
            const Polyline route = Smooth(Polyline(points), settings.smoothing);
            CameraPathKeys path = WalkKeys(route, settings, duration);
            if (path.positions.empty())
                continue;
            lastFault = checker.Check(path);
            if (!lastFault.empty())
                continue;
            path.walk = true;
            walks.push_back(std::move(path));
            // The start junction is recorded only for walks that pass.
            starts.push_back(node0);
            found = true;
        }
        if (!found)
            throw std::runtime_error("walk " + std::to_string(w + 1) + " found no route that passes: " + lastFault);
    }
    return walks;
}

Vec3 Vec3From(const std::vector<double>& v)
{
    return Vec3(float(v[0]), float(v[1]), float(v[2]));
}

std::vector<CameraPathKeys> PlanFlights(const VillagePlan& plan, const PropsMap& settings, const PropsMap& flights)
{
    const float keyStep = float(RequireNumber(settings, "KeyStep"));
    const float clearance = float(RequireNumber(settings, "Clearance")) + float(RequireNumber(settings, "Margin"));
    const float maxPitch = float(RequireNumber(settings, "MaxPitch")) * kDegree;
    // Flights are checked with walk off, so only clearance and tilt apply.
    const PathChecker checker(plan, clearance, kPi, false);
    std::vector<CameraPathKeys> paths;
    int number = 0;
    for (const PropsNode* flight : PropChildren(flights))
    {
        ++number;
        const std::string kind = PropText(*flight, "Kind", "");
        const float duration = std::round(float(RequireNumber(*flight, "Duration")) / keyStep) * keyStep;
        const Vec3 target = Vec3From(RequireNumbers(*flight, "Target", 3));
        // The route as a function of the share s of the way (0..1).
        std::function<Vec3(float)> route;
        if (kind == "orbit")
        {
            const std::vector<double> centre = RequireNumbers(*flight, "Centre", 2);
            const std::vector<double> radius = RequireNumbers(*flight, "Radius", 2);
            const std::vector<double> height = RequireNumbers(*flight, "Height", 2);
            const std::vector<double> turn = RequireNumbers(*flight, "Turn", 2);
            // The angle, radius and height move linearly from their first value to their second.
            // The angle is measured from +z towards +x.
            route = [=](float s) {
                const float a = float(turn[0] + (turn[1] - turn[0]) * s) * kDegree;
                const float r = float(radius[0] + (radius[1] - radius[0]) * s);
                return Vec3(float(centre[0]) + r * std::sin(a), float(height[0] + (height[1] - height[0]) * s),
                            float(centre[1]) + r * std::cos(a));
            };
        }
        else if (kind == "line")
        {
            const Vec3 from = Vec3From(RequireNumbers(*flight, "From", 3));
            const Vec3 to = Vec3From(RequireNumbers(*flight, "To", 3));
            route = [=](float s) { return Lerp(from, to, s); };
        }
        else
        {
            throw std::runtime_error("paths.props: flight " + std::to_string(number) + " has no known Kind");
        }
        // Equal spacing along the route: its length measured finely, keys at equal shares of it.
        const int fine = 2000;
        std::vector<float> along(fine + 1, 0);
        for (int i = 1; i <= fine; ++i)
            along[size_t(i)] = along[size_t(i - 1)] +
                               Length(route(float(i) / fine) - route(float(i - 1) / fine));
        const int keys = int(duration / keyStep) + 1;
        CameraPathKeys path;
        path.walk = false;
        for (int k = 0; k < keys; ++k)
        {
            const float wantedLength = along.back() * float(k) / float(keys - 1);
            const size_t i = size_t(std::lower_bound(along.begin(), along.end(), wantedLength) - along.begin());
            const Vec3 p = route(float(std::min<size_t>(i, fine)) / fine);
            path.positions.push_back(PositionKey(keyStep * float(k), p));
            Vec3 look = target - p;
            // pitch is positive when the target lies below. Only downward looks steeper than
            // maxPitch are eased, and their heading is kept.
            const float pitch = std::atan2(-look.y, std::hypot(look.x, look.z));
            if (pitch > maxPitch)
                look = Pitched(look, maxPitch);
            AppendRotation(path.rotations, keyStep * float(k), QuaternionLookingAlong(look));
        }
        const std::string fault = checker.Check(path);
        if (!fault.empty())
            throw std::runtime_error("flight " + std::to_string(number) + ": " + fault);
        paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace

// Starts with the height above the ground. For each obstacle it combines the horizontal gap to its
// circle or outline with the height above its top. Below the top, only the horizontal gap counts;
// a gap of 3 and a height of 4 above give 5. The smallest value wins.
float ObstacleClearance(const VillagePlan& plan, const Vec3& p)
{
    const Vec2 flat(p.x, p.z);
    float best = p.y - plan.GroundHeight(flat);
    for (const Obstacle& obstacle : plan.obstacles)
    {
        const float horizontal = obstacle.outline.empty() ? std::max(0.0f, Length(flat - obstacle.centre) - obstacle.radius)
                                                          : DistanceToPolygon(flat, obstacle.outline);
        const float above = std::max(0.0f, p.y - obstacle.top);
        best = std::min(best, std::sqrt(horizontal * horizontal + above * above));
    }
    return best;
}

std::vector<CameraPathKeys> PlanCameraPaths(const VillagePlan& plan, const PropsMap& paths)
{
    const uint64_t seed = uint64_t(RequireNumber(paths, "Seed"));
    // Walks come first and flights after, and the file numbering follows that order.
    std::vector<CameraPathKeys> all = PlanWalks(plan, RequireProp(paths, "Walks"), seed);
    for (CameraPathKeys& flight : PlanFlights(plan, RequireProp(paths, "Flyovers"), RequireProp(paths, "Flights")))
        all.push_back(std::move(flight));
    for (size_t i = 0; i < all.size(); ++i)
    {
        char file[32];
        std::snprintf(file, sizeof file, "c%02zu.cam", i + 1);
        all[i].file = file;
    }
    return all;
}

}  // namespace varnholm::media
