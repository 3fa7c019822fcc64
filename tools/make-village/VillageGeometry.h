#pragma once

#include <map>
#include <string>
#include <vector>

#include "VillageModel.h"
#include "VillagePlan.h"
#include "data/PropsNode.h"

namespace varnholm::media
{

// The texture names and settings the geometry uses, from houses.props and light.props.
struct GeometryStyle
{
    std::map<std::string, std::string> textures;  // role ("Roof", "Stone", ...) -> file
    std::map<std::string, float> wallScales;      // wall texture -> repeat length
    std::vector<std::string> litWindows;
    std::string darkWindow;
    float litChance = 0.7f;
    float windowWidth = 10, windowHeight = 13, windowSpacing = 26, sillHeight = 9, storeyHeight = 27;
    float overhang = 5, roofSnow = 4.5f;
    float squareBump = 0.6f, stoneBump = 0.4f;
    float villageDensity = 0.5f, farDensity = 0.1f, forestDensity = 0.25f;
    // Lights the bake casts from windows and lanterns.
    Vec3 windowLight, stainedLight, lampLight;
    float windowRadius = 60, lampRadius = 130;

    static GeometryStyle Read(const PropsMap& houses, const PropsMap& light);
    const std::string& Texture(const std::string& role) const;
};

// Makes every surface of the village from its plan.
VillageModel BuildGeometry(const VillagePlan& plan, const GeometryStyle& style);

// The parts, by area of the village (each adds to the model).
void BuildTerrain(VillageModel& model, const VillagePlan& plan, const GeometryStyle& style);
void BuildHouses(VillageModel& model, const VillagePlan& plan, const GeometryStyle& style);
void BuildChurch(VillageModel& model, const VillagePlan& plan, const GeometryStyle& style);
void BuildPines(VillageModel& model, const VillagePlan& plan, const GeometryStyle& style);
void BuildLamps(VillageModel& model, const VillagePlan& plan, const GeometryStyle& style);

// A roof of two slopes over a rectangle, with a snow layer on top, its edges and its underside;
// shared by houses and the church. The frame: centre on the ground, ridge direction (unit),
// half length along the ridge and half span across it (the walls'), wall height, pitch.
struct RoofFrame
{
    Vec2 centre;
    Vec2 ridge;
    float halfLength = 0, halfSpan = 0, wallHeight = 0, pitch = 0;
    float RidgeHeight() const;
    // Height of the snow surface above a point at distance across from the ridge line.
    float SnowHeightAt(float across, float overhang, float snow) const;
};
void BuildRoof(VillageModel& model, const std::string& group, const RoofFrame& frame, const GeometryStyle& style,
               float density);

// A wall's frame: foot start, unit direction along it, outward normal, length.
struct WallFrame
{
    Vec2 start, along, out;
    float length = 0;
    Vec3 At(float t, float y, float outward = 0) const
    {
        const Vec2 p = start + along * t + out * outward;
        return Vec3(p.x, y, p.y);
    }
};
// The four walls of a roof frame in order round the footprint, starting at the front left;
// walls 1 and 3 run across the ridge.
std::vector<WallFrame> WallsOf(const RoofFrame& frame);
// A quad standing outward in front of a wall, from (t0, y0) to (t1, y1) in the wall's frame,
// texture from uv0 (at t0, y0) to uv1 (at t1, y1), charted on its own.
void WallQuad(Patch& patch, const WallFrame& wall, float t0, float t1, float y0, float y1, float outward,
              Vec2 uv0 = Vec2(0, 1), Vec2 uv1 = Vec2(1, 0));
// An opening with a pointed arch standing in front of a wall: straight sides from bottom to
// spring, the arch up to apex; the texture spans it once.
void ArchedQuad(Patch& patch, const WallFrame& wall, float centre, float halfWidth, float bottom, float spring,
                float apex, float outward);

// Walls round a rectangle as one chart strip (gables up to the ridge on the walls across the
// ridge), in the given texture; returns nothing, adds to the part's first patch.
void BuildWalls(Patch& patch, const RoofFrame& frame, float textureScale, bool gables = true);

}  // namespace varnholm::media
