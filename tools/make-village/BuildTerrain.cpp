// The ground, the streets with their snow banks, the cobbled square and the backdrop ring.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "GeometryBuilder.h"
#include "PropsFile.h"
#include "VillageGeometry.h"

namespace varnholm::media
{
namespace
{

// Texture scales in world units per repeat; uv is position divided by the scale.
constexpr float kGroundScale = 90;
constexpr float kStreetScale = 80;
constexpr float kBankScale = 60;
constexpr float kCobbleScale = 24;
constexpr float kPieceLength = 240;  // streets and banks are charted in pieces of this length

// The normal of the height field comes from central differences 4 units to each side. The vector
// (-dh/dx, 1, -dh/dz) is scaled by 2e, which leaves its direction unchanged. Flat ground gives (0,
// 1, 0); a rise of 1 per unit in x gives dx = 8, so (-8, 8, 0), tilted 45°.
Vec3 GroundNormal(const VillagePlan& plan, Vec2 p)
{
    const float e = 4;
    const float dx = plan.GroundHeight(p + Vec2(e, 0)) - plan.GroundHeight(p - Vec2(e, 0));
    const float dz = plan.GroundHeight(p + Vec2(0, e)) - plan.GroundHeight(p - Vec2(0, e));
    return Normalize(Vec3(-dx, 2 * e, -dz));
}

// One square tile of ground: a grid of cells, smooth normals, charted from above.
void GroundTile(Patch& patch, const VillagePlan& plan, Vec2 corner, float size, int cells)
{
    // uv uses world position, so the snow texture continues across tile borders. lightUv is in
    // world units measured from the tile's corner.
    const float cell = size / float(cells);
    auto vertex = [&](int i, int j) {
        const Vec2 p = corner + Vec2(float(i), float(j)) * cell;
        SceneVertex v;
        v.position = {p.x, plan.GroundHeight(p), p.y};
        const Vec3 n = GroundNormal(plan, p);
        v.normal = {n.x, n.y, n.z};
        v.uv = {p.x / kGroundScale, p.y / kGroundScale};
        v.lightUv = {p.x - corner.x, p.y - corner.y};
        return v;
    };
    // Indices are offset by the vertices already in the patch, so the tile can be appended to a
    // patch that holds other geometry.
    const uint32_t first = uint32_t(patch.vertices.size());
    // Vertices go in row-major order, (cells + 1) per row. With 10 cells that is 121 vertices and
    // 200 triangles.
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i)
            patch.vertices.push_back(vertex(i, j));
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i)
        {
            const uint32_t a = first + uint32_t(j * (cells + 1) + i);
            // a is a cell's corner, b the next one in x, c the one in the next row, and d diagonal
            // to a.
            const uint32_t b = a + 1, c = a + uint32_t(cells + 1), d = c + 1;
            // Facing up: cross(v1 - v0, v2 - v0) points along +y for (a, c, b) (x east, z north).
            patch.indices.insert(patch.indices.end(), {a, c, b, b, c, d});
        }
}

// The ground is built in two layers. The far layer covers the ±groundRadius square with 650-unit
// tiles of 5 cells, skipping tiles that lie wholly within ±1300. The inner layer covers ±1300 with
// 260-unit tiles of 10 cells. Both layers cast no shadow.
void BuildGround(VillageModel& model, const VillagePlan& plan, const GeometryStyle& style)
{
    const std::string& snow = style.Texture("Ground");
    const float inner = 1300, innerTile = 260, outerTile = 650;
    int tile = 0;
    // The -1 keeps accumulated float error from starting an extra tile at the radius itself.
    for (float z = -plan.groundRadius; z < plan.groundRadius - 1; z += outerTile)
        for (float x = -plan.groundRadius; x < plan.groundRadius - 1; x += outerTile)
        {
            // Only far tiles lying wholly inside the inner square are skipped.
            if (x >= -inner && x + outerTile <= inner && z >= -inner && z + outerTile <= inner)
                continue;
            // Every 16 far tiles that are kept, counted in scan order, share one part:
            // Ground_Far0, Ground_Far1, and so on.
            Part& part = model.PartFor("Ground_Far" + std::to_string(tile++ / 16), snow);
            Patch patch;
            patch.density = style.farDensity;
            patch.castsShadow = false;
            GroundTile(patch, plan, Vec2(x, z), outerTile, 5);
            part.patches.push_back(std::move(patch));
        }
    tile = 0;
    for (float z = -inner; z < inner - 1; z += innerTile)
        for (float x = -inner; x < inner - 1; x += innerTile)
        {
            // Groups of four tiles (a quarter of a 520-unit block) share a node.
            const int block = int((z + inner) / (2 * innerTile)) * 5 + int((x + inner) / (2 * innerTile));
            Part& part = model.PartFor("Ground_" + std::to_string(block), snow);
            Patch patch;
            patch.density = style.villageDensity;
            patch.castsShadow = false;  // level ground shades nothing above it
            GroundTile(patch, plan, Vec2(x, z), innerTile, 10);
            part.patches.push_back(std::move(patch));
            ++tile;
        }
}

// Clearance of p from every street other than 'self' (negative inside one).
float OtherStreets(const VillagePlan& plan, size_t self, Vec2 p)
{
    float best = 1e30f;
    for (size_t s = 0; s < plan.streets.size(); ++s)
        if (s != self)
            best = std::min(best, plan.streets[s].line.DistanceTo(p) - plan.streets[s].width / 2);
    return best;
}

// Builds the street's flat ribbon in pieces of at most 240 units of arc length, sampled at most 8
// units apart. It then builds snow banks on both sides, split into runs where nothing meets the
// street. Ribbon and banks share the street's group.
void BuildStreet(VillageModel& model, const VillagePlan& plan, const GeometryStyle& style, size_t index)
{
    const Street& street = plan.streets[index];
    const Polyline& line = street.line;
    const std::string group = "Street_" + street.name;
    Part& ribbon = model.PartFor(group, style.Texture("Street"));
    Part& banks = model.PartFor(group, style.Texture("Ground"));
    const float half = street.width / 2;
    const float length = line.Length();
    // Example: a length of 500 gives 3 pieces of about 166.7 units, each with ceil(20.8) = 21
    // samples, so 22 vertex pairs.
    const int pieces = std::max(1, int(std::ceil(length / kPieceLength)));
    const float step = 8;
    for (int piece = 0; piece < pieces; ++piece)
    {
        const float a = length * float(piece) / float(pieces);
        const float b = length * float(piece + 1) / float(pieces);
        const int samples = std::max(2, int(std::ceil((b - a) / step)));
        Patch patch;
        patch.density = style.villageDensity;
        patch.castsShadow = false;
        for (int i = 0; i <= samples; ++i)
        {
            const float s = a + (b - a) * float(i) / float(samples);
            const Vec2 p = line.PointAt(s);
            const Vec2 side = Perpendicular(line.TangentAt(s));
            for (int edge = 0; edge < 2; ++edge)
            {
                // The ribbon reaches 2 units past each edge of the street. The bank's inner foot,
                // at half + 1 or further in, therefore rests on the ribbon.
                const float across = edge == 0 ? -half - 2 : half + 2;
                const Vec2 q = p + side * across;
                SceneVertex v;
                v.position = {q.x, street.surfaceHeight, q.y};
                v.normal = {0, 1, 0};
                // u runs along the street every 80 units, and v spans the ribbon's width once.
                // lightUv is the arc length within the piece and the distance from the left edge,
                // from 0 to width + 4.
                v.uv = {s / kStreetScale, float(edge)};
                v.lightUv = {s - a, across + half + 2};
                patch.vertices.push_back(v);
            }
        }
        for (int i = 0; i < samples; ++i)
        {
            // Each sample adds a left vertex at an even index and a right vertex at the odd index
            // after it.
            const uint32_t l0 = uint32_t(i * 2), r0 = l0 + 1, l1 = l0 + 2, r1 = l0 + 3;
            // Each triangle wound to face up, even where a tight bend folds the ribbon's edge.
            for (const auto& [a, b, c] : {std::array<uint32_t, 3>{l0, r0, l1}, std::array<uint32_t, 3>{r0, r1, l1}})
            {
                const auto& P = patch.vertices;
                // The corners are flattened to y = 0, so only the plan view decides the winding.
                const Vec3 pa(P[a].position[0], 0, P[a].position[2]);
                const Vec3 pb(P[b].position[0], 0, P[b].position[2]);
                const Vec3 pc(P[c].position[0], 0, P[c].position[2]);
                if (Cross(pb - pa, pc - pa).y >= 0)
                    patch.indices.insert(patch.indices.end(), {a, b, c});
                else
                    patch.indices.insert(patch.indices.end(), {a, c, b});
            }
        }
        ribbon.patches.push_back(std::move(patch));
    }

    // Banks of cleared snow along both edges, broken where another street or the square meets
    // this one, and tapering at their ends.
    for (int sideSign = -1; sideSign <= 1; sideSign += 2)
    {
        // runStart stays at -1 while no run is open. A run opens at the first closed sample and
        // ends at the next open sample or at the last sample.
        std::vector<std::pair<float, float>> runs;  // arc-length intervals with a bank
        float runStart = -1;
        const int samples = int(std::ceil(length / step));
        for (int i = 0; i <= samples; ++i)
        {
            const float s = length * float(i) / float(samples);
            // Open where any part of the bank's width would reach another street or the square.
            const Vec2 centre = line.PointAt(s);
            const Vec2 side = Perpendicular(line.TangentAt(s)) * float(sideSign);
            // The first and last 12 units of a street that is not closed are always left open.
            bool open = !line.Closed() && (s < 12 || s > length - 12);
            // The probes sit at the bank's inner foot (half - 4), crest (half + 3) and outer foot
            // (half + 13) at full height, matching the offsets below when the taper is 1.
            for (const float across : {half - 4, half + 3, half + 13})
            {
                const Vec2 p = centre + side * across;
                open = open || OtherStreets(plan, index, p) < 14 || DistanceToPolygon(p, plan.square) < 14;
            }
            if (!open && runStart < 0)
                runStart = s;
            if ((open || i == samples) && runStart >= 0)
            {
                // Runs of 30 units or less are dropped.
                if (s - runStart > 30)
                    runs.emplace_back(runStart, s);
                runStart = -1;
            }
        }
        for (const auto& [start, end] : runs)
        {
            // Each run is cut into chunks of at most 240 units, and each chunk gets its own patch.
            const int chunks = std::max(1, int(std::ceil((end - start) / kPieceLength)));
            for (int chunk = 0; chunk < chunks; ++chunk)
            {
                const float a = start + (end - start) * float(chunk) / float(chunks);
                const float b = start + (end - start) * float(chunk + 1) / float(chunks);
                const int n = std::max(2, int(std::ceil((b - a) / step)));
                Patch patch;
                patch.density = style.villageDensity;
                for (int i = 0; i <= n; ++i)
                {
                    const float s = a + (b - a) * float(i) / float(n);
                    // taper is the product of two SmoothStep ramps over the first and last 30
                    // units of the run. At full taper the crest stands 2.35 above the street.
                    const float taper = SmoothStep(start, start + 30, s) * SmoothStep(end, end - 30, s);
                    const Vec2 p = line.PointAt(s);
                    const Vec2 side = Perpendicular(line.TangentAt(s)) * float(sideSign);
                    const float height = street.surfaceHeight + 0.05f + 2.3f * taper;
                    // Inner foot on the street, crest, outer foot on the ground: a low, soft
                    // mound of shovelled snow.
                    // At its ends the bank shrinks to a line just outside the street's edge.
                    const float offsets[3] = {half + 1 - 5 * taper, half + 1 + 2 * taper, half + 1 + 12 * taper};
                    // The outer foot is placed at height 0, not at the ground height.
                    const float heights[3] = {street.surfaceHeight + 0.05f, height, 0};
                    // The run is kept at least 0.5 so a collapsed profile is not read as vertical.
                    // At taper 0 all three offsets are half + 1 and the heights match, so both
                    // slopes come out as atan2(0, 0.5) = 0 and the normals point up.
                    const float innerSlope = std::atan2(heights[1] - heights[0], std::max(0.5f, offsets[1] - offsets[0]));
                    const float outerSlope = std::atan2(heights[1] - heights[2], std::max(0.5f, offsets[2] - offsets[1]));
                    // Normals in the (across, up) plane of the cross-section: the inner slope
                    // leans towards the street, the crest points straight up, and the outer slope
                    // leans away.
                    const Vec2 normals2[3] = {Vec2(-std::sin(innerSlope), std::cos(innerSlope)), Vec2(0, 1),
                                              Vec2(std::sin(outerSlope), std::cos(outerSlope))};
                    // profile is the slant distance walked over the cross-section so far. It gives
                    // the texture's v and the lightmap's v, so the texture does not stretch on
                    // steep slopes.
                    float profile = 0;
                    for (int k = 0; k < 3; ++k)
                    {
                        if (k > 0)
                            profile += std::hypot(offsets[k] - offsets[k - 1], heights[k] - heights[k - 1]);
                        const Vec2 q = p + side * offsets[k];
                        // The 2D normal is turned into 3D by sending its across part along the
                        // side direction.
                        const Vec3 n = Normalize(Vec3(side.x * normals2[k].x, normals2[k].y, side.y * normals2[k].x));
                        SceneVertex v;
                        v.position = {q.x, heights[k], q.y};
                        v.normal = {n.x, n.y, n.z};
                        v.uv = {s / kBankScale, profile / kBankScale};
                        v.lightUv = {s - a, profile};
                        patch.vertices.push_back(v);
                    }
                }
                for (int i = 0; i < n; ++i)
                    for (int k = 0; k < 2; ++k)
                    {
                        // Each sample adds 3 vertices. a0 and a1 are neighbours in one
                        // cross-section, and b0 and b1 are the same pair in the next.
                        const uint32_t a0 = uint32_t(i * 3 + k), a1 = a0 + 1, b0 = a0 + 3, b1 = a0 + 4;
                        // Wound to face the way its vertex normals point.
                        auto facing = [&](uint32_t x, uint32_t y, uint32_t z) {
                            const auto& P = patch.vertices;
                            const Vec3 px(P[x].position[0], P[x].position[1], P[x].position[2]);
                            const Vec3 py(P[y].position[0], P[y].position[1], P[y].position[2]);
                            const Vec3 pz(P[z].position[0], P[z].position[1], P[z].position[2]);
                            Vec3 n;
                            for (uint32_t v : {x, y, z})
                                n += Vec3(P[v].normal[0], P[v].normal[1], P[v].normal[2]);
                            return Dot(Cross(py - px, pz - px), n) > 0;
                        };
                        for (const auto& [x, y, z] : {std::array<uint32_t, 3>{a0, a1, b0}, std::array<uint32_t, 3>{a1, b1, b0}})
                        {
                            if (facing(x, y, z))
                                patch.indices.insert(patch.indices.end(), {x, y, z});
                            else
                                patch.indices.insert(patch.indices.end(), {x, z, y});
                        }
                    }
                banks.patches.push_back(std::move(patch));
            }
        }
    }
}

// Clips a convex polygon to the half plane on the left of a -> b (Sutherland-Hodgman step).
std::vector<Vec2> ClipLeft(const std::vector<Vec2>& polygon, Vec2 a, Vec2 b)
{
    std::vector<Vec2> out;
    for (size_t i = 0; i < polygon.size(); ++i)
    {
        const Vec2 p = polygon[i], q = polygon[(i + 1) % polygon.size()];
        const float dp = Cross(b - a, p - a), dq = Cross(b - a, q - a);
        if (dp >= 0)
            out.push_back(p);
        if ((dp >= 0) != (dq >= 0))
            out.push_back(p + (q - p) * (dp / (dp - dq)));
    }
    return out;
}

// The cobbled square: a grid of cells clipped to its outline, so that fog, which the device
// works out per vertex, has vertices to work with.
void BuildSquare(VillageModel& model, const VillagePlan& plan, const GeometryStyle& style)
{
    Part& part = model.PartFor("Square", style.Texture("Square"), SurfaceKind::Bump);
    part.bumpTexture = style.Texture("SquareHeight");
    part.bumpAmount = style.squareBump;
    Patch patch;
    patch.density = style.villageDensity;
    patch.castsShadow = false;
    // The outline's bounding box sets where the cell grid starts and ends.
    Vec2 low(1e9f, 1e9f), high(-1e9f, -1e9f);
    for (const Vec2& p : plan.square)
    {
        low = Vec2(std::min(low.x, p.x), std::min(low.y, p.y));
        high = Vec2(std::max(high.x, p.x), std::max(high.y, p.y));
    }
    // The outline runs counter-clockwise seen with x right and z up: its inside is on the left.
    float area = 0;
    for (size_t i = 0; i < plan.square.size(); ++i)
        area += Cross(plan.square[i], plan.square[(i + 1) % plan.square.size()]);
    const float cell = 25;
    // One chart anchored at the box's low corner serves every cell, so cobble texture coordinates
    // continue from cell to cell.
    PlaneMapping chart;
    chart.origin = Vec3(low.x, 0, low.y);
    chart.uAxis = Vec3(1, 0, 0);
    chart.vAxis = Vec3(0, 0, 1);
    // Each 25-unit cell is clipped against every outline edge in turn. The result is the cell's
    // exact overlap with the outline when the outline is convex.
    for (float z = low.y; z < high.y; z += cell)
        for (float x = low.x; x < high.x; x += cell)
        {
            std::vector<Vec2> polygon = {{x, z}, {x + cell, z}, {x + cell, z + cell}, {x, z + cell}};
            // Clipping stops early once fewer than 3 corners remain, and such cells are skipped.
            for (size_t i = 0; i < plan.square.size() && polygon.size() >= 3; ++i)
            {
                const Vec2 a = plan.square[i], b = plan.square[(i + 1) % plan.square.size()];
                polygon = area > 0 ? ClipLeft(polygon, a, b) : ClipLeft(polygon, b, a);
            }
            if (polygon.size() < 3)
                continue;
            std::vector<Vec3> corners;
            for (const Vec2& p : polygon)
                corners.push_back(Vec3(p.x, plan.squareHeight, p.y));
            AddPlanarPolygon(patch, corners, Vec3(0, 1, 0), GroundTexture(kCobbleScale), chart);
        }
    part.patches.push_back(std::move(patch));
}

// The ring of backdrop planes: a regular polygon round the village, piece n spanning the
// azimuths n / pieces to (n + 1) / pieces of a turn.
void BuildBackdrop(VillageModel& model, const VillagePlan& plan)
{
    const int pieces = plan.backdropPieces;
    // The circumradius puts the middle of each edge at the apothem. Example: 12 pieces and an
    // apothem of 1000 give 1000 / cos 15° ≈ 1035.3.
    const float corner = plan.backdropApothem / std::cos(kPi / float(pieces));
    for (int n = 0; n < pieces; ++n)
    {
        // Azimuths are measured from +z towards +x, since x uses sin and z uses cos.
        const float a0 = 2 * kPi * float(n) / float(pieces), a1 = 2 * kPi * float(n + 1) / float(pieces);
        BackdropQuad quad;
        quad.left = Vec3(std::sin(a0) * corner, 0, std::cos(a0) * corner);
        quad.right = Vec3(std::sin(a1) * corner, 0, std::cos(a1) * corner);
        quad.bottom = plan.backdropBottom;
        quad.top = plan.backdropTop;
        char file[32];
        // Textures are named backdrop_00.png, backdrop_01.png, and so on, by piece.
        std::snprintf(file, sizeof file, "backdrop_%02d.png", n);
        quad.texture = file;
        model.backdrop.push_back(quad);
    }
}

}  // namespace

// Builds the ground first, then each street in plan order, then the square, then the backdrop
// ring.
void BuildTerrain(VillageModel& model, const VillagePlan& plan, const GeometryStyle& style)
{
    BuildGround(model, plan, style);
    for (size_t s = 0; s < plan.streets.size(); ++s)
        BuildStreet(model, plan, style, s);
    BuildSquare(model, plan, style);
    BuildBackdrop(model, plan);
}

// Reads texture roles, wall scales, window layout, sizes and bump amounts from the houses props,
// and densities and light colours from the light props. Each colour is its three Color numbers
// times Intensity / 255. For example, (255, 200, 100) at intensity 2 gives about (2, 1.57, 0.78).
GeometryStyle GeometryStyle::Read(const PropsMap& houses, const PropsMap& light)
{
    GeometryStyle style;
    for (const PropsNode* entry : PropChildren(RequireProp(houses, "Textures")))
        style.textures[entry->name.Text()] = entry->value.Text();
    for (const PropsNode* wall : PropChildren(RequireProp(houses, "Walls")))
        style.wallScales[PropText(*wall, "Texture", "")] = float(RequireNumber(*wall, "Scale"));
    const PropsNode& windows = RequireProp(houses, "Windows");
    for (const PropsNode* lit : PropChildren(RequireProp(windows, "Lit")))
        style.litWindows.push_back(lit->value.Text());
    style.darkWindow = PropText(windows, "Dark", "");
    style.litChance = float(RequireNumber(windows, "LitChance"));
    style.windowWidth = float(RequireNumber(windows, "Width"));
    style.windowHeight = float(RequireNumber(windows, "Height"));
    style.windowSpacing = float(RequireNumber(windows, "Spacing"));
    style.sillHeight = float(RequireNumber(windows, "Sill"));
    style.storeyHeight = float(RequireNumber(windows, "StoreyHeight"));
    const PropsNode& size = RequireProp(houses, "Size");
    style.overhang = float(RequireNumber(size, "Overhang"));
    style.roofSnow = float(RequireNumber(size, "Snow"));
    const PropsNode& bump = RequireProp(houses, "Bump");
    style.squareBump = float(RequireNumber(bump, "Square"));
    style.stoneBump = float(RequireNumber(bump, "Stone"));
    const PropsNode& density = RequireProp(light, "Density");
    style.villageDensity = float(RequireNumber(density, "Village"));
    style.farDensity = float(RequireNumber(density, "Far"));
    style.forestDensity = float(RequireNumber(density, "Forest"));
    auto color = [&](const char* key) {
        const PropsNode& node = RequireProp(light, key);
        const std::vector<double> c = RequireNumbers(node, "Color", 3);
        const float intensity = float(RequireNumber(node, "Intensity"));
        return Vec3(float(c[0]), float(c[1]), float(c[2])) * (intensity / 255.0f);
    };
    style.windowLight = color("Window");
    style.stainedLight = color("Stained");
    style.lampLight = color("Lamp");
    style.windowRadius = float(RequireNumber(RequireProp(light, "Window"), "Radius"));
    style.lampRadius = float(RequireNumber(RequireProp(light, "Lamp"), "Radius"));
    return style;
}

// Throws a runtime_error naming the role when it has no texture. The returned reference points
// into the style's own map.
const std::string& GeometryStyle::Texture(const std::string& role) const
{
    const auto found = textures.find(role);
    if (found == textures.end())
        throw std::runtime_error("houses.props: no texture for " + role);
    return found->second;
}

// Builds the terrain, church, houses, pines and lamps into one model, in that order.
VillageModel BuildGeometry(const VillagePlan& plan, const GeometryStyle& style)
{
    VillageModel model;
    BuildTerrain(model, plan, style);
    BuildChurch(model, plan, style);
    BuildHouses(model, plan, style);
    BuildPines(model, plan, style);
    BuildLamps(model, plan, style);
    return model;
}

}  // namespace varnholm::media
