// Houses: walls with their windows, sills and door, a snow-laden roof, a chimney, and a fence
// before some of them. Also the roof and wall builders the church shares.

#include <algorithm>
#include <cmath>

#include "GeometryBuilder.h"
#include "SeededRandom.h"
#include "VillageGeometry.h"

namespace varnholm::media
{
namespace
{

// Units per texture repeat: roof surfaces and edges use 80, sills, posts and rails use 30, and
// chimneys use 16.
constexpr float kRoofScale = 80;
constexpr float kWoodScale = 30;
constexpr float kBrickScale = 16;
constexpr float kGlassOffset = 0.3f;  // windows and doors stand this far in front of their wall

// Lifts a plan point or direction onto the ground plane, with plan y becoming z.
Vec3 Flat(Vec2 v)
{
    return Vec3(v.x, 0, v.y);
}

}  // namespace

// Returns the four walls in order round the footprint. Walls 0 and 2 run along the ridge and walls
// 1 and 3 run across it; each starts at a corner, with along pointing to the next corner. A ridge
// with halfLength 30 and halfSpan 20 gives walls of 60, 40, 60 and 40.
std::vector<WallFrame> WallsOf(const RoofFrame& frame)
{
    const Vec2 r = frame.ridge, c = Perpendicular(frame.ridge);
    const Vec2 corners[4] = {frame.centre - r * frame.halfLength - c * frame.halfSpan,
                             frame.centre + r * frame.halfLength - c * frame.halfSpan,
                             frame.centre + r * frame.halfLength + c * frame.halfSpan,
                             frame.centre - r * frame.halfLength + c * frame.halfSpan};
    std::vector<WallFrame> walls;
    for (int i = 0; i < 4; ++i)
    {
        const Vec2 a = corners[i], b = corners[(i + 1) % 4];
        WallFrame wall;
        wall.start = a;
        wall.length = Length(b - a);
        wall.along = (b - a) * (1.0f / wall.length);
        // Points from the centre through the wall's midpoint, which for a rectangle is the outward
        // normal.
        wall.out = Normalize((a + b) * 0.5f - frame.centre);
        walls.push_back(wall);
    }
    return walls;
}

// Adds a flat rectangle spanning t0..t1 along the wall and y0..y1 in height, standing outward
// units in front of it. Chart coordinates are in world units, with v measured down from the quad's
// top, matching the along and downward directions given to AddPolygon.
void WallQuad(Patch& patch, const WallFrame& wall, float t0, float t1, float y0, float y1, float outward,
              Vec2 uv0, Vec2 uv1)
{
    const std::vector<Vec3> corners = {wall.At(t0, y0, outward), wall.At(t1, y0, outward), wall.At(t1, y1, outward),
                                       wall.At(t0, y1, outward)};
    const std::vector<Vec2> uvs = {{uv0.x, uv0.y}, {uv1.x, uv0.y}, {uv1.x, uv1.y}, {uv0.x, uv1.y}};
    const std::vector<Vec2> chart = {{t0, y1 - y0}, {t1, y1 - y0}, {t1, 0}, {t0, 0}};
    AddPolygon(patch, corners, Flat(wall.out), uvs, chart, Flat(wall.along), Vec3(0, -1, 0));
}

// Adds a pointed-arch opening centred at centre along the wall: straight sides from bottom to
// spring, then an arch up to apex. The outline runs bottom-left, bottom-right, up the right arc,
// through the apex and down the left arc. u goes from 0 at the left to 1 at the right, and v from
// 0 at the apex to 1 at the bottom, so halfWidth and apex − bottom must be nonzero.
void ArchedQuad(Patch& patch, const WallFrame& wall, float centre, float halfWidth, float bottom, float spring,
                float apex, float outward)
{
    std::vector<Vec3> corners;
    std::vector<Vec2> uvs, chart;
    auto add = [&](float t, float y) {
        corners.push_back(wall.At(centre + t, y, outward));
        uvs.push_back(Vec2((t + halfWidth) / (2 * halfWidth), (apex - y) / (apex - bottom)));
        chart.push_back(Vec2(t + halfWidth, apex - y));
    };
    // Each side of the arch is an arc about the opposite springing point, stretched to the apex.
    const float sweep = kPi / 3;
    auto arc = [&](float phi) {
        // On the right side the offset is 2·halfWidth·cos phi − halfWidth, so phi = 0 gives the
        // springing point and phi = sweep gives the centre. Height is scaled so the curve reaches
        // apex at phi = sweep. With halfWidth 10, spring 26 and apex 38, phi = π/12 gives an
        // offset of about 9.3 and a height of about 29.6.
        return std::make_pair(halfWidth - 2 * halfWidth * std::cos(phi),
                              spring + (apex - spring) * std::sin(phi) / std::sin(sweep));
    };
    // Four steps per side cover phi from 0 to three quarters of the sweep, and the separate apex
    // point closes the arch.
    const int steps = 4;
    add(-halfWidth, bottom);
    add(halfWidth, bottom);
    for (int i = 0; i < steps; ++i)
    {
        const auto [t, y] = arc(sweep * float(i) / float(steps));
        add(-t, y);
    }
    add(0, apex);
    for (int i = steps - 1; i >= 0; --i)
    {
        const auto [t, y] = arc(sweep * float(i) / float(steps));
        add(t, y);
    }
    AddPolygon(patch, corners, Flat(wall.out), uvs, chart, Flat(wall.along), Vec3(0, -1, 0));
}

// The wall top plus the rise over half the span; wallHeight 30, halfSpan 20 and a 45° pitch give
// 50.
float RoofFrame::RidgeHeight() const
{
    return wallHeight + halfSpan * std::tan(pitch);
}

// Gives the height of the snow surface at horizontal distance across from the ridge. The slope
// falls tan(pitch) per unit, and snow of depth snow, measured along the normal, adds snow /
// cos(pitch) vertically. With ridge 50, across 8, 45° and snow 2 this is about 44.8. The overhang
// argument is not used.
float RoofFrame::SnowHeightAt(float across, float overhang, float snow) const
{
    (void)overhang;
    return RidgeHeight() - std::fabs(across) * std::tan(pitch) + snow / std::cos(pitch);
}

// Adds all four walls to one patch, with the texture running continuously round the building.
void BuildWalls(Patch& patch, const RoofFrame& frame, float textureScale, bool gables)
{
    const float ridge = frame.RidgeHeight();
    float run = 0;
    const std::vector<WallFrame> walls = WallsOf(frame);
    for (size_t i = 0; i < walls.size(); ++i)
    {
        const WallFrame& wall = walls[i];
        // Walls 1 and 3 run across the ridge: they carry the gables.
        std::vector<Vec2> profile = {{0, 0}, {wall.length, 0}, {wall.length, frame.wallHeight}};
        // With gables on, walls 1 and 3 gain a peak at ridge height midway along, which turns each
        // rectangle into a pentagon.
        if (gables && i % 2 == 1)
            profile.push_back({wall.length / 2, ridge});
        profile.push_back({0, frame.wallHeight});
        std::vector<Vec3> corners;
        std::vector<Vec2> uvs, chart;
        for (const Vec2& point : profile)
        {
            corners.push_back(wall.At(point.x, point.y));
            // u continues from the running length of the previous walls, and v is measured down
            // from the ridge, so every wall shares one top reference. With textureScale 32, a
            // point 64 along the first wall has u = 2.
            uvs.push_back(Vec2((run + point.x) / textureScale, (ridge - point.y) / textureScale));
            chart.push_back(Vec2(run + point.x, ridge - point.y));
        }
        AddPolygon(patch, corners, Flat(wall.out), uvs, chart, Flat(wall.along), Vec3(0, -1, 0));
        run += wall.length + 2;  // a small gap keeps corners from sharing texels across the fold
    }
}

// Builds both slopes. Each slope has a snow top, a board underside, an eave edge and two gable-end
// edges, all extended past the walls by the style's overhang. The snow is offset snow units along
// each slope's normal, and the boards sit 1.5 below.
void BuildRoof(VillageModel& model, const std::string& group, const RoofFrame& frame, const GeometryStyle& style,
               float density)
{
    const float o = style.overhang, snow = style.roofSnow, board = 1.5f;
    const float tanP = std::tan(frame.pitch), cosP = std::cos(frame.pitch), sinP = std::sin(frame.pitch);
    const Vec2 r = frame.ridge;
    const float ridgeY = frame.RidgeHeight();
    const float halfLength = frame.halfLength + o;
    const float span = frame.halfSpan + o;  // horizontal reach of each slope from the ridge line
    Part& snowPart = model.PartFor(group, style.Texture("Roof"));
    Part& woodPart = model.PartFor(group, style.Texture("Eaves"));
    Patch edges;
    edges.density = density;
    for (int side = -1; side <= 1; side += 2)
    {
        // Side −1 and side +1 pick the two slopes; c points from the ridge down the current slope.
        const Vec2 c = Perpendicular(r) * float(side);
        // Outward-up normal of this slope, and the slope's structural surface.
        const Vec3 n = Normalize(Vec3(c.x * sinP, cosP, c.y * sinP));
        auto structural = [&](float along, float across) {
            // Height falls from the ridge by tan(pitch) per unit across, so at the eave (across =
            // span) the roof sits o·tan(pitch) below the wall top.
            return AtHeight(frame.centre + r * along + c * across, ridgeY - across * tanP);
        };
        const Vec3 lift = n * snow;
        // A plane moved snow units along its normal rises snow / cos(pitch) vertically, so the two
        // lifted slopes meet exactly over the ridge line.
        const Vec3 ridgeLift(0, snow / cosP, 0);  // where both snow surfaces meet over the ridge
        const Vec3 drop = n * -board;
        // The snow surface.
        const std::vector<Vec3> top = {structural(-halfLength, span) + lift, structural(halfLength, span) + lift,
                                       structural(halfLength, 0) + ridgeLift, structural(-halfLength, 0) + ridgeLift};
        PlaneMapping texture;
        texture.origin = structural(-halfLength, 0) + ridgeLift;
        texture.uAxis = Flat(r);
        // v runs down the slope from the ridge to the eave; the underside and the edges reuse this
        // mapping.
        texture.vAxis = Normalize(top[0] - top[3]);
        texture.uScale = texture.vScale = kRoofScale;
        Patch slope;
        slope.density = density;
        AddPlanarPolygon(slope, top, n, texture, ChartFor(top[0], n));
        snowPart.patches.push_back(std::move(slope));
        // The underside of the roof boards, seen only under the overhang.
        Patch under;
        under.shaded = true;
        const std::vector<Vec3> bottom = {structural(-halfLength, span) + drop, structural(halfLength, span) + drop,
                                          structural(halfLength, 0) + Vec3(0, -board / cosP, 0),
                                          structural(-halfLength, 0) + Vec3(0, -board / cosP, 0)};
        // The underside faces down, along −n.
        AddPlanarPolygon(under, bottom, -n, texture, ChartFor(bottom[0], -n));
        woodPart.patches.push_back(std::move(under));
        // Eave edge: snow above, boards below.
        const Vec3 eaveOut = Normalize(Vec3(c.x * cosP, -sinP, c.y * cosP));
        const Vec3 e0 = structural(-halfLength, span), e1 = structural(halfLength, span);
        // The snow strip rises from the structural eave by lift, and the board strip spans from
        // drop up to the structural eave.
        std::vector<Vec3> snowEdge = {e0, e1, e1 + lift, e0 + lift};
        AddPlanarPolygon(edges, snowEdge, eaveOut, texture, ChartFor(e0, eaveOut));
        std::vector<Vec3> boardEdge = {e0 + drop, e1 + drop, e1, e0};
        Patch boards;
        boards.density = density;
        AddPlanarPolygon(boards, boardEdge, eaveOut, texture, ChartFor(e0 + drop, eaveOut));
        woodPart.patches.push_back(std::move(boards));
        // Gable edges, one half at each end.
        for (int end = -1; end <= 1; end += 2)
        {
            // End −1 and end +1 are the two gable ends. Each slope adds one half, so each gable
            // edge is made of two quads.
            const float along = halfLength * float(end);
            const Vec3 outward = Flat(r * float(end));
            const Vec3 eave = structural(along, span), ridge = structural(along, 0);
            std::vector<Vec3> snowHalf = {eave, eave + lift, ridge + ridgeLift, ridge};
            AddPlanarPolygon(edges, snowHalf, outward, texture, ChartFor(eave, outward));
            std::vector<Vec3> boardHalf = {eave + drop, eave, ridge, ridge + Vec3(0, -board / cosP, 0)};
            Patch gableBoards;
            gableBoards.density = density;
            AddPlanarPolygon(gableBoards, boardHalf, outward, texture, ChartFor(eave + drop, outward));
            woodPart.patches.push_back(std::move(gableBoards));
        }
    }
    // Edges are small: each polygon of the patch keeps its own chart coordinates, which would
    // overlap, so each becomes a patch of its own.
    for (size_t t = 0; t < edges.indices.size(); t += 6)
    {
        // Each eave and gable snow strip becomes its own patch in the snow part.
        Patch piece;
        piece.density = density;
        // Relies on each edges quad adding four consecutive vertices and six indices. For the
        // second quad, t is 6 and first is 4, so vertices 4–7 are copied and the indices are
        // shifted down by 4.
        const uint32_t first = edges.indices[t];
        for (uint32_t i = first; i < first + 4; ++i)
            piece.vertices.push_back(edges.vertices[i]);
        for (size_t k = t; k < t + 6; ++k)
            piece.indices.push_back(edges.indices[k] - first);
        snowPart.patches.push_back(std::move(piece));
    }
}

namespace
{

// Builds one house from a Random seeded with house.seed, so the same house and style always give
// the same result. Draws come in a fixed order: the door position, the lit texture, one Chance per
// window, then chimney placement. Adding or skipping a draw therefore changes everything after it.
void BuildHouse(VillageModel& model, const House& house, int number, const GeometryStyle& style, float density)
{
    Random random(house.seed);
    const std::string group = "House_" + std::to_string(number);
    // Angle 0 gives x = (1, 0) and z = (0, 1).
    const Vec2 x(std::cos(house.angle), std::sin(house.angle));
    const Vec2 z(-std::sin(house.angle), std::cos(house.angle));
    RoofFrame frame;
    frame.centre = house.centre;
    frame.wallHeight = house.wallHeight;
    frame.pitch = house.pitch;
    // The ridge runs along either the width or the depth, and the other dimension becomes the span
    // the slopes cover.
    if (house.ridgeAlongWidth)
    {
        frame.ridge = x;
        frame.halfLength = house.width / 2;
        frame.halfSpan = house.depth / 2;
    }
    else
    {
        frame.ridge = z;
        frame.halfLength = house.depth / 2;
        frame.halfSpan = house.width / 2;
    }
    const auto scale = style.wallScales.find(house.walls);
    Part& wallPart = model.PartFor(group, house.walls);
    Patch walls;
    walls.density = density;
    // The wall texture's repeat length comes from style.wallScales by texture name, or 64 when the
    // name is not listed.
    BuildWalls(walls, frame, scale == style.wallScales.end() ? 64 : scale->second);
    wallPart.patches.push_back(std::move(walls));
    BuildRoof(model, group, frame, style, density);

    // Openings: the door on the wall facing the street, windows on every wall.
    const std::vector<WallFrame> wallFrames = WallsOf(frame);
    // The door goes on the wall whose outward direction is closest to −z; because the test is
    // strict, the first such wall wins a tie.
    size_t front = 0;
    for (size_t i = 0; i < wallFrames.size(); ++i)
        if (Dot(wallFrames[i].out, -z) > Dot(wallFrames[front].out, -z))
            front = i;
    const WallFrame& frontWall = wallFrames[front];
    // For a 60-long wall the door centre is drawn from 18..42. For a 30-long wall, min(18, 15) and
    // max(18, 12) give 15..18, which keeps the door on the wall.
    const float doorAt = random.Uniform(std::min(18.0f, frontWall.length / 2), std::max(18.0f, frontWall.length - 18));
    {
        Part& doorPart = model.PartFor(group, house.door);
        Patch door;
        door.density = density;
        // The door is 11 wide and 20 tall from the ground, standing 0.3 in front of the wall.
        WallQuad(door, frontWall, doorAt - 5.5f, doorAt + 5.5f, 0, 20, kGlassOffset);
        doorPart.patches.push_back(std::move(door));
    }
    // Counts the whole storeys that fit above a 6-unit margin, at least one; wallHeight 40 and
    // storeyHeight 16 give 2.
    const int storeys = std::max(1, int((house.wallHeight - 6) / style.storeyHeight));
    // One kind of lit window per house: its windows glow alike.
    const std::string& litTexture = style.litWindows[random.Below(uint32_t(style.litWindows.size()))];
    for (size_t w = 0; w < wallFrames.size(); ++w)
    {
        const WallFrame& wall = wallFrames[w];
        // Counts the windows that fit once 16 units of wall are kept clear, and first centres the
        // row. Length 80 and spacing 20 give count 3 and first 20, so windows sit at 20, 40 and
        // 60.
        const int count = int((wall.length - 16) / style.windowSpacing);
        if (count < 1)
            continue;
        const float first = (wall.length - float(count - 1) * style.windowSpacing) / 2;
        for (int storey = 0; storey < storeys; ++storey)
        {
            const float bottom = float(storey) * style.storeyHeight + style.sillHeight;
            const float top = bottom + style.windowHeight;
            // A window reaching within 3 of the wall top is dropped, on every wall.
            if (top > house.wallHeight - 3)
                continue;
            for (int k = 0; k < count; ++k)
            {
                const float at = first + float(k) * style.windowSpacing;
                // Ground-floor front windows within 14 of the door centre are skipped before the
                // Chance draw, so they use no random number.
                if (w == front && storey == 0 && std::fabs(at - doorAt) < 14)
                    continue;
                const bool lit = random.Chance(style.litChance);
                // Every lit window of a house uses the one lit texture picked above; unlit windows
                // use style.darkWindow.
                const std::string& texture = lit ? litTexture : style.darkWindow;
                Part& glass = model.PartFor(group, texture, SurfaceKind::Glass);
                // All windows with the same texture share one glass patch per house, created on
                // first use.
                if (glass.patches.empty())
                    glass.patches.emplace_back();
                const float half = style.windowWidth / 2;
                WallQuad(glass.patches.front(), wall, at - half, at + half, bottom, top, kGlassOffset);
                // The sill, with snow on it.
                Patch sill;
                sill.density = density;
                Patch sillTop;
                sillTop.density = density;
                // The sill centre stands 1.4 out from the wall. As with the chimney, AddBox takes
                // half sizes, so the sill spans from bottom − 1.6 up to the window's bottom and
                // reaches 1.5 past each side.
                const Vec2 middle = wall.start + wall.along * at + wall.out * 1.4f;
                AddBox(sill, &sillTop, AtHeight(middle, bottom - 0.8f), Vec3(half + 1.5f, 0.8f, 1.4f),
                       std::atan2(wall.along.y, wall.along.x), kWoodScale);
                // The box sides take the eaves wood texture, and the top takes the roof snow.
                model.PartFor(group, style.Texture("Eaves")).patches.push_back(std::move(sill));
                model.PartFor(group, style.Texture("Roof")).patches.push_back(std::move(sillTop));
                if (lit)
                {
                    BakeLight light;
                    light.kind = BakeLight::Kind::Window;
                    // The light sits 3 units in front of the window's middle.
                    light.position = wall.At(at, (bottom + top) / 2, 3);
                    light.normal = Flat(wall.out);
                    light.color = style.windowLight;
                    light.radius = style.windowRadius;
                    model.lights.push_back(light);
                }
            }
        }
    }

    if (house.chimney)
    {
        // The chimney stands a quarter to a half of the half-span from the ridge, on a random
        // side, and within 60% of the half-length along it.
        const float across = frame.halfSpan * random.Uniform(0.25f, 0.5f) * (random.Chance(0.5) ? 1.0f : -1.0f);
        const float along = frame.halfLength * random.Uniform(-0.6f, 0.6f);
        const Vec2 at = frame.centre + frame.ridge * along + Perpendicular(frame.ridge) * across;
        const float roof = frame.SnowHeightAt(across, style.overhang, style.roofSnow);
        // The top clears the snow by 10 and the ridge by 6, and the base sinks 8 below the snow.
        // Snow at 44.8 with a ridge at 50 gives a top of 56 and a base of 36.8.
        const float top = std::max(roof + 10, frame.RidgeHeight() + 6);
        const float base = roof - 8;
        Patch sides, cap;
        sides.density = cap.density = density;
        AddBox(sides, &cap, Vec3(at.x, (top + base) / 2, at.y), Vec3(4.5f, (top - base) / 2, 4.5f),
               std::atan2(frame.ridge.y, frame.ridge.x), kBrickScale);
        model.PartFor(group, style.Texture("Chimney")).patches.push_back(std::move(sides));
        model.PartFor(group, style.Texture("Roof")).patches.push_back(std::move(cap));
    }
}

// A post-and-rail fence: posts every ten units, two rails, snow on every top.
void BuildFence(VillageModel& model, const std::vector<Vec2>& line, const std::string& group,
                const GeometryStyle& style, float density)
{
    // Fence wood and its snow tops are separate parts in the house's group.
    Part& wood = model.PartFor(group, style.Texture("Fence"));
    Part& snow = model.PartFor(group, style.Texture("Roof"));
    // Only the first two points of line are used, and they must differ.
    const Vec2 a = line[0], b = line[1];
    const float length = Length(b - a);
    const Vec2 d = (b - a) * (1.0f / length);
    const float angle = std::atan2(d.y, d.x);
    // Places posts about every ten units, at least two, spaced evenly from end to end; a length of
    // 35 gives 4 posts, 11.7 apart.
    const int posts = std::max(2, int(length / 10) + 1);
    for (int i = 0; i < posts; ++i)
    {
        const Vec2 p = a + d * (length * float(i) / float(posts - 1));
        Patch sides, top;
        sides.density = top.density = density;
        // A half height of 5.5 centred at 5.5, so each post stands from the ground up to 11.
        AddBox(sides, &top, AtHeight(p, 5.5f), Vec3(0.8f, 5.5f, 0.8f), angle, kWoodScale);
        wood.patches.push_back(std::move(sides));
        snow.patches.push_back(std::move(top));
    }
    for (const float height : {4.5f, 8.5f})
    {
        Patch sides, top;
        sides.density = top.density = density;
        // Each rail runs the full length, centred between the ends, at heights 4.5 and 8.5.
        AddBox(sides, &top, AtHeight((a + b) * 0.5f, height), Vec3(length / 2, 0.6f, 0.45f), angle, kWoodScale);
        wood.patches.push_back(std::move(sides));
        snow.patches.push_back(std::move(top));
    }
}

}  // namespace

void BuildHouses(VillageModel& model, const VillagePlan& plan, const GeometryStyle& style)
{
    // Houses are numbered from 1 in plan order, giving the groups House_1, House_2 and so on.
    for (size_t i = 0; i < plan.houses.size(); ++i)
        BuildHouse(model, plan.houses[i], int(i + 1), style, style.villageDensity);
    // fence.house is a zero-based index, so adding 1 puts each fence in its house's group.
    for (const Fence& fence : plan.fences)
        BuildFence(model, fence.line, "House_" + std::to_string(fence.house + 1), style, style.villageDensity);
}

}  // namespace varnholm::media
