// The church on the north side of the square: a stone nave under a snowy roof, a tower with a
// slate spire, lit stained-glass windows and an arched door facing the square.

#include <cmath>

#include "GeometryBuilder.h"
#include "VillageGeometry.h"

namespace varnholm::media
{
namespace
{

// World units per texture repeat; BuildWalls divides distances by this, so a 64-unit wall spans
// two repeats of the stone.
constexpr float kStoneScale = 32;
// The same scale rule, applied to the spire's slate faces.
constexpr float kSlateScale = 24;

// Places a window light 4 units out from the wall at (at, y), facing horizontally along wall.out,
// with a radius 1.4 times style.windowRadius.
void AddStainedLight(VillageModel& model, const WallFrame& wall, float at, float y, const GeometryStyle& style)
{
    BakeLight light;
    light.kind = BakeLight::Kind::Window;
    light.position = wall.At(at, y, 4);
    light.normal = Vec3(wall.out.x, 0, wall.out.y);
    light.color = style.stainedLight;
    light.radius = style.windowRadius * 1.4f;
    model.lights.push_back(light);
}

}  // namespace

// Builds, in order, the tower walls, the nave walls and roof, the spire, then the door, belfry and
// stained glass, all in the "Church" group. Both stone wall patches share one bump-mapped Part.
void BuildChurch(VillageModel& model, const VillagePlan& plan, const GeometryStyle& style)
{
    const Church& church = plan.church;
    const std::string group = "Church";
    const float density = style.villageDensity;
    const std::string& stone = style.Texture("Stone");
    Part& stonePart = model.PartFor(group, stone, SurfaceKind::Bump);
    stonePart.bumpTexture = style.Texture("StoneHeight");
    stonePart.bumpAmount = style.stoneBump;
    // Angle 0 gives forward (0, 1) and right (1, 0).
    const Vec2 forward(std::sin(church.angle), std::cos(church.angle));
    const Vec2 right = Vec2(forward.y, -forward.x);

    RoofFrame tower;
    // The tower's centre sits half its size ahead of church.front, so its near face lies on
    // church.front.
    tower.centre = church.front + forward * (church.towerSize / 2);
    tower.ridge = right;
    // The tower is square, and because gables is false below, its walls end flat at towerHeight.
    tower.halfLength = tower.halfSpan = church.towerSize / 2;
    tower.wallHeight = church.towerHeight;
    Patch towerWalls;
    towerWalls.density = density;
    BuildWalls(towerWalls, tower, kStoneScale, false);
    stonePart.patches.push_back(std::move(towerWalls));

    RoofFrame nave;
    // The nave starts 0.6 tower sizes past church.front, overlapping the back of the tower. With
    // towerSize 40 the tower spans 0–40 along forward and the nave begins at 24.
    nave.centre = church.front + forward * (church.towerSize * 0.6f + church.naveLength / 2);
    nave.ridge = forward;
    nave.halfLength = church.naveLength / 2;
    nave.halfSpan = church.naveWidth / 2;
    nave.wallHeight = church.wallHeight;
    nave.pitch = church.pitch;
    Patch naveWalls;
    naveWalls.density = density;
    BuildWalls(naveWalls, nave, kStoneScale, true);
    stonePart.patches.push_back(std::move(naveWalls));
    // Only the nave gets a roof; the spire covers the tower.
    BuildRoof(model, group, nave, style, density);

    // The spire: four slate faces from the tower's top to a point.
    Part& slate = model.PartFor(group, style.Texture("Spire"));
    // The spire's base reaches 3 units beyond each tower wall.
    const float base = church.towerHeight, half = church.towerSize / 2 + 3;
    const Vec3 apex = AtHeight(tower.centre, base + church.spireHeight);
    const Vec2 corners[4] = {tower.centre - right * half - forward * half, tower.centre + right * half - forward * half,
                             tower.centre + right * half + forward * half, tower.centre - right * half + forward * half};
    for (int i = 0; i < 4; ++i)
    {
        // The cross product's sign depends on corner winding, so the normal is flipped whenever it
        // points back toward the tower's axis.
        const Vec3 a = AtHeight(corners[i], base), b = AtHeight(corners[(i + 1) % 4], base);
        Vec3 outward = Normalize(Cross(b - a, apex - a));
        if (Dot(outward, (a + b) * 0.5f - AtHeight(tower.centre, base)) < 0)
            outward = -outward;
        PlaneMapping texture;
        texture.origin = apex;
        texture.uAxis = Normalize(b - a);
        // v runs from the apex down to the middle of the base edge.
        texture.vAxis = Normalize((a + b) * 0.5f - apex);
        texture.uScale = texture.vScale = kSlateScale;
        Patch face;
        face.density = density;
        AddPlanarPolygon(face, {a, b, apex}, outward, texture, ChartFor(a, outward));
        slate.patches.push_back(std::move(face));
    }

    // Openings: the door and the belfry on the tower, stained glass along the nave.
    const std::vector<WallFrame> towerFrames = WallsOf(tower);
    // The door wall is the tower face whose outward direction is closest to -forward, the side at
    // church.front.
    const WallFrame* front = &towerFrames[0];
    for (const WallFrame& wall : towerFrames)
        if (Dot(wall.out, -forward) > Dot(front->out, -forward))
            front = &wall;
    Part& door = model.PartFor(group, style.Texture("ChurchDoor"));
    Patch doorPatch;
    doorPatch.density = density;
    // A door arch 20 wide, rising from the ground, springing at 26 and peaking at 38.
    ArchedQuad(doorPatch, *front, front->length / 2, 10, 0, 26, 38, 0.3f);
    door.patches.push_back(std::move(doorPatch));
    Part& belfry = model.PartFor(group, style.Texture("Belfry"), SurfaceKind::Glass);
    // One patch holds every belfry arch, and the loop appends to it.
    belfry.patches.emplace_back();
    for (const WallFrame& wall : towerFrames)
        ArchedQuad(belfry.patches.front(), wall, wall.length / 2, 7, base - 36, base - 20, base - 11, 0.3f);

    Part& stained = model.PartFor(group, style.Texture("Stained"), SurfaceKind::Glass);
    stained.patches.emplace_back();
    for (const WallFrame& wall : WallsOf(nave))
    {
        // An absolute dot above 0.9 picks the two long walls parallel to forward. Each gets four
        // windows at fifths of its length, for example 40, 80, 120 and 160 on a 200-unit wall.
        const float side = std::fabs(Dot(wall.out, right));
        if (side > 0.9f)
        {
            for (int k = 1; k <= 4; ++k)
            {
                const float at = wall.length * float(k) / 5.0f;
                ArchedQuad(stained.patches.front(), wall, at, 7, 24, 50, 64, 0.3f);
                // The light sits at height 44, inside the 24–64 opening.
                AddStainedLight(model, wall, at, 44, style);
            }
        }
        else if (Dot(wall.out, forward) > 0.9f)
        {
            // The wall facing forward, at the far end, gets one wider window; the end against the
            // tower gets none.
            ArchedQuad(stained.patches.front(), wall, wall.length / 2, 11, 26, 66, 86, 0.3f);
            AddStainedLight(model, wall, wall.length / 2, 56, style);
        }
    }
}

}  // namespace varnholm::media
