// Snow-laden pines, in the village and at the forest's edge, and the street lamps.

#include <cmath>
#include <cstdio>

#include "GeometryBuilder.h"
#include "SeededRandom.h"
#include "VillageGeometry.h"

namespace varnholm::media
{
namespace
{

// Texture scales for bark and iron, passed to the builders as both scale arguments so the texture
// repeats at the same rate in both directions.
constexpr float kBarkScale = 20;
constexpr float kIronScale = 10;
constexpr float kPineCell = 600;  // pines are grouped into nodes by squares of this size

// Returns the corners in order of increasing angle, starting on the +x side of the centre. For
// example, sides 6 and radius 1 give (1, 0), then (0.5, 0.866), and so on.
std::vector<Vec2> RegularPolygon(Vec2 centre, float radius, int sides)
{
    std::vector<Vec2> points;
    for (int i = 0; i < sides; ++i)
    {
        const float a = 2 * kPi * float(i) / float(sides);
        points.push_back(centre + Vec2(std::cos(a), std::sin(a)) * radius);
    }
    return points;
}

// Names the square that holds p. Example: p = (-700, 1300) gives floor(-700 / 600) = -2 and
// floor(1300 / 600) = 2, so the name is "Pines_18_22". The added 20 keeps the numbers non-negative
// for positions down to -12000.
std::string PineGroup(Vec2 p)
{
    char name[32];
    std::snprintf(name, sizeof name, "Pines_%d_%d", int(std::floor(p.x / kPineCell)) + 20,
                  int(std::floor(p.y / kPineCell)) + 20);
    return name;
}

}  // namespace

// For each pine it adds a bark trunk to the pine group's Bark part. For each tier it adds a needle
// cone to the Pine part and a shallow underside cone to the PineShade part.
void BuildPines(VillageModel& model, const VillagePlan& plan, const GeometryStyle& style)
{
    for (const Pine& pine : plan.pines)
    {
        // Seeded from the pine's own seed, so its jitter depends only on that pine and not on the
        // order of the list. The Uniform calls per tier (radius, then start angle) fix the
        // sequence.
        Random random(pine.seed);
        const std::string group = PineGroup(pine.position);
        const float density = pine.forest ? style.forestDensity : style.villageDensity;
        // Sinks the base one unit below the sampled ground height, so the trunk and tiers start
        // slightly below the surface.
        const float ground = plan.GroundHeight(pine.position) - 1;
        const float h = pine.height;
        const int n = pine.tiers;
        const int sides = pine.forest ? 8 : 9;

        Patch trunk;
        trunk.shaded = true;
        // A hexagonal trunk of radius 0.045 h + 0.5 that reaches 40% of the height; h = 100 gives
        // radius 5 and a trunk top 40 units up.
        AddPrismSides(trunk, RegularPolygon(pine.position, 0.045f * h + 0.5f, 6), ground, ground + 0.4f * h,
                      kBarkScale, kBarkScale);
        model.PartFor(group, style.Texture("Bark")).patches.push_back(std::move(trunk));

        Part& needles = model.PartFor(group, style.Texture("Pine"));
        Part& shade = model.PartFor(group, style.Texture("PineShade"));
        const float top = ground + h;
        for (int i = 0; i < n; ++i)
        {
            // Tier bases climb from 12% of the height in equal steps. With n = 4 and h = 100 they
            // sit at 12, 27.5, 43 and 58.5 above ground.
            const float rim = ground + h * (0.12f + 0.62f * float(i) / float(n));
            // Lower tiers are 0.42 h tall and shrink by 0.1 h over the tiers. The last tier is
            // stretched or cut so its apex lands exactly at the top: for the example above, 42,
            // 39.5, 37, then 100 - 58.5 = 41.5.
            const float tierHeight = i == n - 1 ? top - rim : h * (0.42f - 0.1f * float(i) / float(n));
            // Radius falls to 1 - 0.78 (n - 1) / n of the pine's radius, then is jittered by ±6%.
            // With n = 4 the factors are 1, 0.805, 0.61 and 0.415.
            const float radius = pine.radius * (1.0f - 0.78f * float(i) / float(n)) * random.Uniform(0.94f, 1.06f);
            // A random start angle per tier keeps the facets of stacked tiers from lining up.
            const float start = random.Uniform(0, 2 * kPi);
            const Vec3 axis = AtHeight(pine.position, rim);
            Patch tier;
            tier.density = density;
            AddCone(tier, axis + Vec3(0, tierHeight, 0), axis, radius, sides, 2, start);
            needles.patches.push_back(std::move(tier));
            Patch under;
            under.shaded = true;
            // The underside shares the tier's base circle, side count and start angle, so its rim
            // meets the needle cone's rim. Its apex is only 22% of the tier height up.
            AddCone(under, axis + Vec3(0, tierHeight * 0.22f, 0), axis, radius, sides, 2, start, true);
            shade.patches.push_back(std::move(under));
        }
    }
}

// For each lamp it builds a group "Post_<number>": a base box, a hexagonal post, and a lantern
// cage with a plate and a pyramid roof. It then records a lamp marker and a baked light at the
// lantern centre.
void BuildLamps(VillageModel& model, const VillagePlan& plan, const GeometryStyle& style)
{
    // The engine draws each lamp's light as a glow 2 units (20 cm) across at the marker, so the
    // lantern is sized round it: a small cage the glow fills, rather than one it floats in.
    constexpr float kLanternY = 38;
    constexpr float kCageHalfHeight = 1.35f;
    constexpr float kBarOffset = 1.05f;
    constexpr float kPlateHalf = 1.3f;
    constexpr float kRoofHalf = 1.65f;
    constexpr float kRoofRise = 3.0f;
    // With the constants above, the plate is at 36.65, the roof eaves at 39.35 and the roof apex
    // at 42.35.
    const float plateY = kLanternY - kCageHalfHeight;
    const float roofY = kLanternY + kCageHalfHeight;
    for (const LampPost& lamp : plan.lamps)
    {
        const std::string group = "Post_" + std::to_string(lamp.number);
        Part& iron = model.PartFor(group, style.Texture("Iron"));
        const float density = style.villageDensity;
        const Vec2 p = lamp.position;
        Patch base, baseTop;
        base.density = baseTop.density = density;
        // The box is centred 1.5 up with a half height of 1.5, so it spans 0 to 3. Its top goes
        // into a patch of its own.
        AddBox(base, &baseTop, AtHeight(p, 1.5f), Vec3(1.2f, 1.5f, 1.2f), 0, kIronScale);
        iron.patches.push_back(std::move(base));
        iron.patches.push_back(std::move(baseTop));
        Patch post;
        post.density = density;
        // The post starts at 3, the top of the base box, and ends under the plate.
        AddPrismSides(post, RegularPolygon(p, 0.55f, 6), 3, plateY, kIronScale, kIronScale);
        iron.patches.push_back(std::move(post));

        // The lantern: an open iron cage round its light (the glow the engine draws at the
        // marker), a plate below and a roof above; none of it may shade the lantern's own light.
        Patch cage;
        cage.shaded = true;
        cage.castsShadow = false;
        // Four thin bars stand at the corners of a square of half size 1.05, inside the plate's
        // half size of 1.3, each spanning the cage's full height.
        for (const Vec2& corner : Rectangle(p, Vec2(kBarOffset, kBarOffset), 0))
            AddBox(cage, nullptr, AtHeight(corner, kLanternY), Vec3(0.1f, kCageHalfHeight, 0.1f), 0, kIronScale);
        // The plate is added twice at the same height, once with each setting of the flag.
        AddFlatCap(cage, Rectangle(p, Vec2(kPlateHalf, kPlateHalf), 0), plateY, false, kIronScale);
        AddFlatCap(cage, Rectangle(p, Vec2(kPlateHalf, kPlateHalf), 0), plateY, true, kIronScale);
        const std::vector<Vec2> roof = Rectangle(p, Vec2(kRoofHalf, kRoofHalf), 0);
        const Vec3 apex = AtHeight(p, roofY + kRoofRise);
        // The four roof triangles run from each eave edge to the apex.
        for (int i = 0; i < 4; ++i)
        {
            const Vec3 a = AtHeight(roof[size_t(i)], roofY);
            const Vec3 b = AtHeight(roof[size_t((i + 1) % 4)], roofY);
            Vec3 normal = Normalize(Cross(b - a, apex - a));
            // The normal is flipped when it points towards the lantern's axis. The check uses the
            // vector from the roof centre to the edge's midpoint, so each face points outward
            // whichever way Rectangle orders its corners.
            if (Dot(normal, (a + b) * 0.5f - AtHeight(p, roofY)) < 0)
                normal = -normal;
            AddPlanarPolygon(cage, {a, b, apex}, normal, GroundTexture(kIronScale), ChartFor(a, normal));
        }
        iron.patches.push_back(std::move(cage));

        // The marker and the baked light are placed at the same point, the lantern centre.
        model.lamps.push_back({lamp.name, AtHeight(p, kLanternY)});
        BakeLight light;
        light.kind = BakeLight::Kind::Lamp;
        light.position = AtHeight(p, kLanternY);
        light.color = style.lampLight;
        light.radius = style.lampRadius;
        model.lights.push_back(light);
    }
}

}  // namespace varnholm::media
