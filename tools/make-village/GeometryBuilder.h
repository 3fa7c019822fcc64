#pragma once

#include <vector>

#include "VillageModel.h"

namespace varnholm::media
{

// A planar projection: world point -> 2D coordinates along two axes from an origin, divided by
// a scale (1 for chart coordinates in world units, the texture's repeat length for texture
// coordinates).
struct PlaneMapping
{
    Vec3 origin;
    Vec3 uAxis, vAxis;  // unit vectors
    float uScale = 1, vScale = 1;
    Vec2 offset;

    Vec2 Map(const Vec3& p) const
    {
        const Vec3 d = p - origin;
        return Vec2(Dot(d, uAxis) / uScale + offset.x, Dot(d, vAxis) / vScale + offset.y);
    }
};

// A convex planar polygon (corners in order around it) with its texture and chart coordinates
// per corner; triangulated as a fan and wound so its front faces along normal. Tangent and
// binormal (the directions of +u and +v) are stored for bump surfaces.
void AddPolygon(Patch& patch, const std::vector<Vec3>& corners, const Vec3& normal, const std::vector<Vec2>& uvs,
                const std::vector<Vec2>& chart, const Vec3& tangent = Vec3(), const Vec3& binormal = Vec3());
// The same with both coordinate sets from planar mappings.
void AddPlanarPolygon(Patch& patch, const std::vector<Vec3>& corners, const Vec3& normal, const PlaneMapping& texture,
                      const PlaneMapping& chart);
// One triangle with its own vertex normals (curved surfaces), wound to face their mean.
void AddTriangle(Patch& patch, const SceneVertex& a, const SceneVertex& b, const SceneVertex& c);

// Mapping helpers. A wall's texture: u along the wall, v down from height top.
PlaneMapping WallTexture(const Vec3& start, const Vec3& along, float top, float scaleU, float scaleV);
// A horizontal surface's texture: u along +x, v along +z.
PlaneMapping GroundTexture(float scale, float rotation = 0);
// A chart of a planar polygon: its own plane, axes chosen from the normal.
PlaneMapping ChartFor(const Vec3& origin, const Vec3& normal);

// The sides of an upright prism over a footprint polygon (x, z corners in order around it),
// from y0 to y1, on one chart strip (the sides unrolled side by side), texture u running round
// the prism. Caps are not made.
void AddPrismSides(Patch& patch, const std::vector<Vec2>& footprint, float y0, float y1, float textureScaleU,
                   float textureScaleV);
// A horizontal polygon at height y facing up (or down), on a chart of its own.
void AddFlatCap(Patch& patch, const std::vector<Vec2>& footprint, float y, bool up, float textureScale);

// A box of centre c, half extents h, turned by angle about y: its sides as a prism strip in one
// patch, its top in another (when top is given), no bottom.
void AddBox(Patch& sides, Patch* top, const Vec3& centre, const Vec3& half, float angle, float textureScale);

// A cone's lateral surface from the apex down (or up) to a rim circle: sides segments, smooth
// normals, texture u round it (repeats times), v from the apex (0) to the rim (1); the chart is
// the surface unrolled into a sector, exactly. inward: the surface faces the axis (an underside).
void AddCone(Patch& patch, const Vec3& apex, const Vec3& rimCentre, float radius, int sides, float repeats,
             float startAngle = 0, bool inward = false);

// 2D helpers for footprints.
std::vector<Vec2> Rectangle(Vec2 centre, Vec2 half, float angle);
Vec3 AtHeight(Vec2 p, float y);

}  // namespace varnholm::media
