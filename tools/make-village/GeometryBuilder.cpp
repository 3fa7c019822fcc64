/*
 * Builds triangle geometry into patches. Polygons are fan-triangulated, and each triangle's
 * winding is turned to face a given direction. Every vertex carries a position, a normal, texture
 * coordinates, light-map chart coordinates in world units and a tangent frame. Plane mappings
 * supply texture and chart coordinates for flat faces. Prisms, boxes and caps are lifted from 2D
 * footprints in the x-z plane, and cones get a chart unrolled flat.
 */
#include "GeometryBuilder.h"

#include <cmath>
#include <stdexcept>

namespace varnholm::media
{

// Finds a part by its group and texture pair; only the kind passed with the first request is kept.
// The reference points into parts, so a later call that adds a part can invalidate it.
Part& VillageModel::PartFor(const std::string& group, const std::string& texture, SurfaceKind kind)
{
    const auto key = std::make_pair(group, texture);
    const auto found = partIndex_.find(key);
    if (found != partIndex_.end())
        return parts[found->second];
    // The index is stored before push_back, so it equals the new part's position.
    partIndex_[key] = parts.size();
    parts.push_back(Part{group, texture, kind, {}, {}, 0});
    return parts.back();
}

namespace
{

std::array<float, 3> Array(const Vec3& v)
{
    return {v.x, v.y, v.z};
}

Vec3 Position(const SceneVertex& v)
{
    return Vec3(v.position[0], v.position[1], v.position[2]);
}

Vec3 NormalOf(const SceneVertex& v)
{
    return Vec3(v.normal[0], v.normal[1], v.normal[2]);
}

// Appends triangle a, b, c (vertex indices) facing along facing.
void AppendFacing(Patch& patch, uint32_t a, uint32_t b, uint32_t c, const Vec3& facing)
{
    // If the cross product of b - a and c - a points with facing (a dot of at least 0, which
    // includes degenerate triangles), the order is kept; otherwise b and c swap so the triangle
    // turns round.
    const Vec3 pa = Position(patch.vertices[a]);
    const Vec3 cross = Cross(Position(patch.vertices[b]) - pa, Position(patch.vertices[c]) - pa);
    if (Dot(cross, facing) >= 0)
        patch.indices.insert(patch.indices.end(), {a, b, c});
    else
        patch.indices.insert(patch.indices.end(), {a, c, b});
}

}  // namespace

void AddPolygon(Patch& patch, const std::vector<Vec3>& corners, const Vec3& normal, const std::vector<Vec2>& uvs,
                const std::vector<Vec2>& chart, const Vec3& tangent, const Vec3& binormal)
{
    if (corners.size() < 3 || uvs.size() != corners.size() || chart.size() != corners.size())
        throw std::logic_error("polygon needs three corners or more, with coordinates for each");
    // Indices are offset by the existing vertex count, so the polygon is appended after earlier
    // geometry in the patch.
    const uint32_t first = uint32_t(patch.vertices.size());
    for (size_t i = 0; i < corners.size(); ++i)
    {
        SceneVertex v;
        v.position = Array(corners[i]);
        v.normal = Array(normal);
        v.uv = {uvs[i].x, uvs[i].y};
        v.lightUv = {chart[i].x, chart[i].y};
        v.tangent = Array(tangent);
        v.binormal = Array(binormal);
        patch.vertices.push_back(v);
    }
    // Fan from the first corner: n corners give n - 2 triangles, e.g. 4 corners give (0, 1, 2) and
    // (0, 2, 3), so corners must follow each other round the outline.
    for (uint32_t i = 1; i + 1 < corners.size(); ++i)
        AppendFacing(patch, first, first + i, first + i + 1, normal);
}

void AddPlanarPolygon(Patch& patch, const std::vector<Vec3>& corners, const Vec3& normal, const PlaneMapping& texture,
                      const PlaneMapping& chart)
{
    std::vector<Vec2> uvs, charts;
    for (const Vec3& corner : corners)
    {
        uvs.push_back(texture.Map(corner));
        charts.push_back(chart.Map(corner));
    }
    // The texture's axes serve as each vertex's tangent and binormal.
    AddPolygon(patch, corners, normal, uvs, charts, texture.uAxis, texture.vAxis);
}

void AddTriangle(Patch& patch, const SceneVertex& a, const SceneVertex& b, const SceneVertex& c)
{
    const uint32_t first = uint32_t(patch.vertices.size());
    patch.vertices.insert(patch.vertices.end(), {a, b, c});
    // The sum of the three vertex normals picks the winding.
    AppendFacing(patch, first, first + 1, first + 2, NormalOf(a) + NormalOf(b) + NormalOf(c));
}

PlaneMapping WallTexture(const Vec3& start, const Vec3& along, float top, float scaleU, float scaleV)
{
    PlaneMapping mapping;
    // v is measured down from the wall's top edge, and u along the level part of along, so a
    // sloping along still gives level texture rows.
    mapping.origin = Vec3(start.x, top, start.z);
    mapping.uAxis = Normalize(Vec3(along.x, 0, along.z));
    mapping.vAxis = Vec3(0, -1, 0);
    mapping.uScale = scaleU;
    mapping.vScale = scaleV;
    return mapping;
}

PlaneMapping GroundTexture(float scale, float rotation)
{
    PlaneMapping mapping;
    // Axes are x and z turned about the vertical by rotation; origin keeps its default.
    mapping.uAxis = Vec3(std::cos(rotation), 0, std::sin(rotation));
    mapping.vAxis = Vec3(-std::sin(rotation), 0, std::cos(rotation));
    mapping.uScale = mapping.vScale = scale;
    return mapping;
}

PlaneMapping ChartFor(const Vec3& origin, const Vec3& normal)
{
    PlaneMapping mapping;
    mapping.origin = origin;
    const Vec3 n = Normalize(normal);
    // The helper must not lie near the normal, or the cross product would shrink toward zero, so
    // near-vertical normals use the x axis.
    const Vec3 helper = std::fabs(n.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    mapping.uAxis = Normalize(Cross(helper, n));
    // Both factors are perpendicular unit vectors, so vAxis needs no normalizing.
    mapping.vAxis = Cross(n, mapping.uAxis);
    return mapping;
}

std::vector<Vec2> Rectangle(Vec2 centre, Vec2 half, float angle)
{
    // Corners come in order round the rectangle ((-,-), (+,-), (+,+), (-,+) in the turned axes),
    // so the result works as a footprint for prism sides and fans.
    const Vec2 ax(std::cos(angle), std::sin(angle));
    const Vec2 az = Perpendicular(ax);
    return {centre - ax * half.x - az * half.y, centre + ax * half.x - az * half.y,
            centre + ax * half.x + az * half.y, centre - ax * half.x + az * half.y};
}

Vec3 AtHeight(Vec2 p, float y)
{
    // A plan point's second coordinate becomes world z.
    return Vec3(p.x, y, p.y);
}

void AddPrismSides(Patch& patch, const std::vector<Vec2>& footprint, float y0, float y1, float textureScaleU,
                   float textureScaleV)
{
    Vec2 centre;
    for (const Vec2& p : footprint)
        centre += p;
    centre = centre * (1.0f / float(footprint.size()));
    // run is the distance walked along the outline, so texture u and chart u continue across
    // corners. Example: a 4 by 4 square gives runs 0, 4, 8, 12.
    float run = 0;
    for (size_t i = 0; i < footprint.size(); ++i)
    {
        const Vec2 a = footprint[i];
        // The modulo closes the outline with the edge from the last corner back to the first.
        const Vec2 b = footprint[(i + 1) % footprint.size()];
        const float length = Length(b - a);
        Vec2 out = Normalize(Perpendicular(b - a));
        // The edge normal is flipped to point away from the average of the corners.
        if (Dot(out, (a + b) * 0.5f - centre) < 0)
            out = -out;
        const Vec3 normal(out.x, 0, out.y);
        const std::vector<Vec3> corners = {AtHeight(a, y0), AtHeight(b, y0), AtHeight(b, y1), AtHeight(a, y1)};
        // v is 0 at the top (y1) and grows downward, matching the downward binormal.
        const std::vector<Vec2> uvs = {{run / textureScaleU, (y1 - y0) / textureScaleV},
                                       {(run + length) / textureScaleU, (y1 - y0) / textureScaleV},
                                       {(run + length) / textureScaleU, 0},
                                       {run / textureScaleU, 0}};
        const std::vector<Vec2> chart = {{run, y1 - y0}, {run + length, y1 - y0}, {run + length, 0}, {run, 0}};
        const Vec3 along = Normalize(AtHeight(b - a, 0));
        AddPolygon(patch, corners, normal, uvs, chart, along, Vec3(0, -1, 0));
        run += length;
    }
}

void AddFlatCap(Patch& patch, const std::vector<Vec2>& footprint, float y, bool up, float textureScale)
{
    std::vector<Vec3> corners;
    for (const Vec2& p : footprint)
        corners.push_back(AtHeight(p, y));
    const Vec3 normal(0, up ? 1.0f : -1.0f, 0);
    // The chart plane starts at the first corner; AppendFacing winds along the chosen normal
    // whatever order the footprint has.
    AddPlanarPolygon(patch, corners, normal, GroundTexture(textureScale), ChartFor(corners[0], normal));
}

void AddBox(Patch& sides, Patch* top, const Vec3& centre, const Vec3& half, float angle, float textureScale)
{
    // Only the sides and an optional top are built (no bottom); a null top skips the cap.
    const std::vector<Vec2> footprint = Rectangle(Vec2(centre.x, centre.z), Vec2(half.x, half.z), angle);
    AddPrismSides(sides, footprint, centre.y - half.y, centre.y + half.y, textureScale, textureScale);
    if (top)
        AddFlatCap(*top, footprint, centre.y + half.y, true, textureScale);
}

void AddCone(Patch& patch, const Vec3& apex, const Vec3& rimCentre, float radius, int sides, float repeats,
             float startAngle, bool inward)
{
    const Vec3 axis = rimCentre - apex;  // from the apex to the rim's centre
    const float height = Length(axis);
    const float slant = std::sqrt(height * height + radius * radius);
    const Vec3 down = axis / height;
    // Two unit vectors across the axis.
    const Vec3 helper = std::fabs(down.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    const Vec3 across1 = Normalize(Cross(helper, down));
    const Vec3 across2 = Cross(down, across1);
    // Example: height 3 and radius 4 give slant 5 and sector 0.8, so a full turn unrolls to 1.6π
    // radians: a disc sector of radius 5.
    const float sector = radius / slant;  // unrolled angle per radian round the axis
    auto rimPoint = [&](float theta) {
        const Vec3 radial = across1 * std::cos(theta) + across2 * std::sin(theta);
        return std::make_pair(rimCentre + radial * radius, radial);
    };
    auto vertex = [&](const Vec3& p, const Vec3& radial, float theta, float fromApex) {
        SceneVertex v;
        v.position = Array(p);
        // The surface's normal: outward and tilted back along the axis by the cone's slope.
        const Vec3 n = Normalize(radial * height - down * radius) * (inward ? -1.0f : 1.0f);
        v.normal = Array(n);
        // u covers repeats texture widths per full turn; v runs from 0 at the apex to 1 at the
        // rim.
        v.uv = {repeats * (theta - startAngle) / (2 * kPi), fromApex};
        const float unrolled = (theta - startAngle) * sector;
        // The apex maps to the chart origin and rim points lie at distance slant, so chart
        // distances match distances over the surface.
        v.lightUv = {fromApex * slant * std::sin(unrolled), fromApex * slant * std::cos(unrolled)};
        return v;
    };
    for (int i = 0; i < sides; ++i)
    {
        const float t0 = startAngle + 2 * kPi * float(i) / float(sides);
        const float t1 = startAngle + 2 * kPi * float(i + 1) / float(sides);
        const auto [p0, r0] = rimPoint(t0);
        const auto [p1, r1] = rimPoint(t1);
        // Each slice gets its own apex vertex at the middle angle, so its normal and u lie between
        // those of the two rim vertices.
        const float tm = (t0 + t1) / 2;
        const Vec3 rm = rimPoint(tm).second;
        // With inward the normals flip, and AddTriangle winds by their sum, so the triangles face
        // the inside.
        AddTriangle(patch, vertex(apex, rm, tm, 0), vertex(p0, r0, t0, 1), vertex(p1, r1, t1, 1));
    }
}

}  // namespace varnholm::media
