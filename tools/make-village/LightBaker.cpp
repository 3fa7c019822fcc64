/*
 * Bakes the light maps. BuildOccluders gathers the triangles of the shadow-casting, non-glass
 * patches into one ray tracer. BakeLightMaps then handles every packed chart in parallel. For each
 * chart it rasterises the patch's triangles in light-map space into per-texel surface samples,
 * lights each valid sample through the shared Baker, and fills the chart's unlit texels by
 * dilation. Baker sums sky openness, snow bounce, soft moon shadow and nearby lamps and windows
 * found through LightGrid. After the charts, the shade block is written and each page is halved
 * and converted to a bitmap. Chart texels that came out black are then lifted to 1.
 */
#include "LightBaker.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "ColorImage.h"
#include "ParallelFor.h"
#include "SeededRandom.h"

namespace varnholm::media
{
namespace
{

Vec3 PositionOf(const SceneVertex& v)
{
    return Vec3(v.position[0], v.position[1], v.position[2]);
}

Vec3 NormalOf(const SceneVertex& v)
{
    return Vec3(v.normal[0], v.normal[1], v.normal[2]);
}

// The surface point one texel shows.
struct TexelSample
{
    // Stays false for a texel that no triangle comes within one texel of; such texels are not lit
    // but filled later by dilation.
    bool valid = false;
    // Starts huge so the first triangle near a texel always wins; a later triangle replaces it
    // only when strictly nearer.
    float distance = 1e30f;  // from the texel's centre to the triangle, in texels
    Vec3 position, normal;
};

// Closest point to p on triangle abc in 2D, as barycentric weights.
void ClosestBarycentric(Vec2 p, Vec2 a, Vec2 b, Vec2 c, float& wa, float& wb, float& wc)
{
    // Twice the signed area; its sign cancels in the divisions, so either winding works. Example:
    // a=(0,0), b=(1,0), c=(0,1), p=(0.25,0.25) gives area 1, wb 0.25, wc 0.25, wa 0.5. Degenerate
    // triangles skip straight to the edge search.
    const float area = Cross(b - a, c - a);
    if (std::fabs(area) > 1e-12f)
    {
        wb = Cross(p - a, c - a) / area;
        wc = Cross(b - a, p - a) / area;
        wa = 1 - wb - wc;
        // A negative weight means p lies outside and the weights would extrapolate, so only
        // all-non-negative weights are kept.
        if (wa >= 0 && wb >= 0 && wc >= 0)
            return;
    }
    // Outside: the nearest point on the nearest edge.
    float best = 1e30f;
    const Vec2 corners[3] = {a, b, c};
    for (int e = 0; e < 3; ++e)
    {
        const Vec2 s = corners[e], t = corners[(e + 1) % 3];
        const Vec2 d = t - s;
        const float lengthSquared = Dot(d, d);
        // f is the clamped position of p's projection along edge s→t; a zero-length edge uses its
        // start corner.
        const float f = lengthSquared > 0 ? Clamp01(Dot(p - s, d) / lengthSquared) : 0;
        const float distance = Length(p - (s + d * f));
        if (distance < best)
        {
            best = distance;
            // The edge's two corners share the weight by f and the third corner gets 0; edge 2
            // (c→a) with f=0.3 gives wc=0.7, wa=0.3.
            float w[3] = {0, 0, 0};
            w[e] = 1 - f;
            w[(e + 1) % 3] = f;
            wa = w[0];
            wb = w[1];
            wc = w[2];
        }
    }
}

// Buckets lights into square cells kCell wide on the x–z plane, so Light only tests the lights
// whose reach covers the sample's cell rather than every light.
class LightGrid
{
public:
    static constexpr float kCell = 160;

    // Each light is listed in every cell within ceil(radius / kCell) cells of its own in x and z;
    // radius 200 gives reach 2, a 5×5 block of 25 cells.
    explicit LightGrid(const std::vector<BakeLight>& lights) : lights_(lights)
    {
        for (size_t i = 0; i < lights.size(); ++i)
        {
            const int reach = int(std::ceil(lights[i].radius / kCell));
            const int cx = Cell(lights[i].position.x), cz = Cell(lights[i].position.z);
            for (int z = cz - reach; z <= cz + reach; ++z)
                for (int x = cx - reach; x <= cx + reach; ++x)
                    cells_[{x, z}].push_back(uint32_t(i));
        }
    }

    // Cells no light reaches return one shared empty list, so callers loop without a check.
    const std::vector<uint32_t>& Near(const Vec3& p) const
    {
        static const std::vector<uint32_t> none;
        const auto found = cells_.find({Cell(p.x), Cell(p.z)});
        return found == cells_.end() ? none : found->second;
    }

    const BakeLight& operator[](uint32_t i) const { return lights_[i]; }

private:
    static int Cell(float v) { return int(std::floor(v / kCell)); }

    // Held by reference: the vector passed in must outlive the grid; Baker passes model.lights.
    const std::vector<BakeLight>& lights_;
    std::map<std::pair<int, int>, std::vector<uint32_t>> cells_;
};

// Light is const and takes all its randomness from the seed it is given, so the one Baker is used
// by every ParallelFor task.
class Baker
{
public:
    Baker(const VillageModel& model, const RayTracer& occluders, const BakeSettings& settings)
        : model_(model), occluders_(occluders), settings_(settings), lights_(model.lights)
    {
    }

    Vec3 Light(const TexelSample& sample, uint64_t seed) const
    {
        const Vec3 n = sample.normal;
        // Rays start 0.08 units out along the normal so they do not hit the surface they leave.
        const Vec3 origin = sample.position + n * 0.08f;
        Random random(seed);
        // Even a fully hidden surface keeps a little of the sky's light: snow scatters it
        // everywhere.
        Vec3 total = settings_.sky * (0.2f + 0.8f * Openness(origin, n, random)) +
                     settings_.bounce * (0.5f - 0.5f * n.y);
        const float facing = Dot(n, settings_.moonDirection);
        if (facing > 0)
            total += settings_.moon * (facing * MoonVisibility(origin, random));
        for (uint32_t index : lights_.Near(sample.position))
        {
            const BakeLight& light = lights_[index];
            const Vec3 toLight = light.position - origin;
            const float distance = Length(toLight);
            // Lights out of range are skipped, and so is one practically at the ray origin, which
            // would divide by zero below.
            if (distance >= light.radius || distance < 1e-3f)
                continue;
            const Vec3 l = toLight / distance;
            // Lambert term times a fade whose edges are given in reverse order, so the light dies
            // away towards the rim of its radius.
            float strength = std::max(0.0f, Dot(n, l)) * SmoothStep(light.radius, light.radius * 0.5f, distance);
            float falloff = settings_.lampFalloff;
            if (light.kind == BakeLight::Kind::Window)
            {
                // A window only lights the side its normal faces: the term is positive only when
                // the surface lies in front of the window.
                strength *= std::max(0.0f, -Dot(l, light.normal));
                falloff = settings_.windowFalloff;
            }
            if (strength <= 0)
                continue;
            // At distance equal to the falloff the strength halves (1+1); a lamp with falloff 40
            // at distance 80 is divided by 5.
            strength /= 1 + (distance / falloff) * (distance / falloff);
            // The shadow ray stops 0.3 units short of the light's position, so geometry right at
            // the light does not count as blocking it.
            if (occluders_.Occluded(origin, l, distance - 0.3f))
                continue;
            total += light.color * strength;
        }
        return total;
    }

private:
    // The share of a few rays towards points of a small disc round the moon that reach it: soft
    // shadow edges instead of the texel grid's steps.
    float MoonVisibility(const Vec3& origin, Random& random) const
    {
        const Vec3 m = settings_.moonDirection;
        // side and lift span the plane square to m, so offsets along them tilt the ray by about
        // moonSoftness radians.
        const Vec3 side = Normalize(Cross(Vec3(0, 1, 0), m));
        const Vec3 lift = Cross(m, side);
        // Two rays to opposite edges first; only where they disagree (a shadow's edge) two more.
        const float turn = random.Uniform(0, 2 * kPi);
        auto ray = [&](float angle, float share) {
            const float radius = settings_.moonSoftness * share;
            const Vec3 d = m + side * (radius * std::cos(angle)) + lift * (radius * std::sin(angle));
            return occluders_.Occluded(origin, d, 2000) ? 0 : 1;
        };
        // first is 0, 1 or 2; 0 or 2 means both outer rays agree and the answer is 0 or 1 at once,
        // while 1 adds two inner rays a quarter turn round, giving 0.25, 0.5 or 0.75.
        const int first = ray(turn, 0.9f) + ray(turn + kPi, 0.9f);
        if (first != 1)
            return float(first) / 2;
        return float(first + ray(turn + kPi / 2, 0.45f) + ray(turn + 1.5f * kPi, 0.45f)) / 4;
    }

    // The cosine-weighted share of the sky seen from origin: stratified directions turned by a
    // random angle per texel. Open ground stops after the first rays all reach the sky.
    float Openness(const Vec3& origin, const Vec3& n, Random& random) const
    {
        // The helper is a vector far from n, so the cross product giving the tangent frame has a
        // usable length.
        const Vec3 helper = std::fabs(n.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
        const Vec3 t = Normalize(Cross(helper, n));
        const Vec3 b = Cross(n, t);
        const int count = settings_.aoSamples;
        const float turn = random.Uniform(0, 1);
        const float jitter = random.Uniform(0, 1);
        int open = 0, cast = 0;
        for (int k = 0; k < count; ++k)
        {
            // u1 is stratified (one jittered stratum per ray) and u2 follows a golden-ratio
            // sequence turned by turn; mapping a disc point up onto the hemisphere gives
            // cosine-weighted directions.
            const float u1 = (float(k) + jitter) / float(count);
            float u2 = float(k) * 0.618034f + turn;
            u2 -= std::floor(u2);
            const float r = std::sqrt(u1), phi = 2 * kPi * u2;
            const Vec3 d = t * (r * std::cos(phi)) + b * (r * std::sin(phi)) + n * std::sqrt(std::max(0.0f, 1 - u1));
            ++cast;
            if (!occluders_.Occluded(origin, d, settings_.aoDistance))
                ++open;
            // After 8 rays that all agree the result is exactly 0 or 1; the remaining samples are
            // only spent on partly covered texels.
            if (cast == 8 && (open == 8 || open == 0))
                break;
        }
        return float(open) / float(cast);
    }

    const VillageModel& model_;
    const RayTracer& occluders_;
    const BakeSettings& settings_;
    LightGrid lights_;
};

}  // namespace

RayTracer BuildOccluders(const VillageModel& model)
{
    // Flattened to three corner positions per triangle, in patch order, for the tracer.
    std::vector<Vec3> corners;
    for (const Part& part : model.parts)
    {
        if (part.kind == SurfaceKind::Glass)
            continue;
        for (const Patch& patch : part.patches)
        {
            if (!patch.castsShadow)
                continue;
            for (uint32_t index : patch.indices)
                corners.push_back(PositionOf(patch.vertices[index]));
        }
    }
    return RayTracer(std::move(corners));
}

std::vector<Bitmap> BakeLightMaps(const VillageModel& model, const PackedCharts& charts, const RayTracer& occluders,
                                  const BakeSettings& settings, int pageSize, int padding)
{
    // Every page starts black, so texels outside every chart stay black.
    std::vector<ColorImage> pages(size_t(charts.pages), ColorImage(pageSize, pageSize, Vec3(), 1));
    const Baker baker(model, occluders, settings);
    // Each task writes only texels inside its own chart's rectangle of its page.
    ParallelFor(charts.charts.size(), [&](size_t c) {
        const ChartPlacement& chart = charts.charts[c];
        const Patch& patch = model.parts[chart.part].patches[chart.patch];
        ColorImage& page = pages[size_t(chart.page)];
        std::vector<TexelSample> samples(size_t(chart.width) * size_t(chart.height));
        // Every texel within a texel of a triangle shows the triangle's nearest point.
        for (size_t t = 0; t + 2 < patch.indices.size(); t += 3)
        {
            const SceneVertex* v[3] = {&patch.vertices[patch.indices[t]], &patch.vertices[patch.indices[t + 1]],
                                       &patch.vertices[patch.indices[t + 2]]};
            Vec2 p[3];
            float lowX = 1e30f, lowY = 1e30f, highX = -1e30f, highY = -1e30f;
            for (int k = 0; k < 3; ++k)
            {
                // lightUv is in page units 0–1; scaled to texels, texel x covers [x, x+1) with its
                // centre at x+0.5.
                p[k] = Vec2(v[k]->lightUv[0] * float(pageSize), v[k]->lightUv[1] * float(pageSize));
                lowX = std::min(lowX, p[k].x);
                highX = std::max(highX, p[k].x);
                lowY = std::min(lowY, p[k].y);
                highY = std::max(highY, p[k].y);
            }
            // The triangle's bounding box grows by 1.5 texels to catch every centre within a texel
            // of it, then is clipped to the chart; lowX 10.2 gives x0 = floor(8.7) = 8.
            const int x0 = std::max(chart.x, int(std::floor(lowX - 1.5f)));
            const int x1 = std::min(chart.x + chart.width - 1, int(std::ceil(highX + 1.5f)));
            const int y0 = std::max(chart.y, int(std::floor(lowY - 1.5f)));
            const int y1 = std::min(chart.y + chart.height - 1, int(std::ceil(highY + 1.5f)));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                {
                    const Vec2 centre(float(x) + 0.5f, float(y) + 0.5f);
                    float wa = 0, wb = 0, wc = 0;
                    ClosestBarycentric(centre, p[0], p[1], p[2], wa, wb, wc);
                    const Vec2 nearest = p[0] * wa + p[1] * wb + p[2] * wc;
                    const float distance = Length(nearest - centre);
                    TexelSample& sample = samples[size_t(y - chart.y) * size_t(chart.width) + size_t(x - chart.x)];
                    // Only the nearest triangle within one texel is kept, so a texel on a shared
                    // edge takes the triangle that covers it (distance 0).
                    if (distance > 1.0f || distance >= sample.distance)
                        continue;
                    sample.valid = true;
                    sample.distance = distance;
                    sample.position = PositionOf(*v[0]) * wa + PositionOf(*v[1]) * wb + PositionOf(*v[2]) * wc;
                    // The interpolated normal is renormalised; outside the triangle the clamped
                    // weights give the nearest edge point's values.
                    sample.normal = Normalize(NormalOf(*v[0]) * wa + NormalOf(*v[1]) * wb + NormalOf(*v[2]) * wc);
                }
        }
        std::vector<char> filled(samples.size(), 0);
        for (int y = 0; y < chart.height; ++y)
            for (int x = 0; x < chart.width; ++x)
            {
                const size_t i = size_t(y) * size_t(chart.width) + size_t(x);
                if (!samples[i].valid)
                    continue;
                // The seed packs the page above bit 40, the page row in bits 20–39 and the column
                // below, so a texel draws the same numbers whichever thread bakes it.
                const uint64_t seed = ItemSeed(settings.seed, (uint64_t(chart.page) << 40) |
                                                                  (uint64_t(chart.y + y) << 20) | uint64_t(chart.x + x));
                page.At(chart.x + x, chart.y + y) = baker.Light(samples[i], seed);
                filled[i] = 1;
            }
        // Dilation: each pass fills the texels next to filled ones with their mean, until the
        // chart's rectangle is full.
        for (int pass = 0; pass < chart.width + chart.height; ++pass)
        {
            // Reading from filled while writing to next makes each pass grow the lit area by
            // exactly one ring of texels.
            std::vector<char> next = filled;
            bool changed = false, empty = false;
            for (int y = 0; y < chart.height; ++y)
                for (int x = 0; x < chart.width; ++x)
                {
                    const size_t i = size_t(y) * size_t(chart.width) + size_t(x);
                    if (filled[i])
                        continue;
                    Vec3 sum;
                    int count = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                        {
                            const int nx = x + dx, ny = y + dy;
                            if (nx < 0 || ny < 0 || nx >= chart.width || ny >= chart.height)
                                continue;
                            if (filled[size_t(ny) * size_t(chart.width) + size_t(nx)])
                            {
                                sum += page.At(chart.x + nx, chart.y + ny);
                                ++count;
                            }
                        }
                    if (count == 0)
                    {
                        empty = true;
                        continue;
                    }
                    page.At(chart.x + x, chart.y + y) = sum / float(count);
                    next[i] = 1;
                    changed = true;
                }
            filled.swap(next);
            // Stops when every remaining texel got filled this pass, or when nothing changed
            // because the chart had no valid sample at all.
            if (!empty || !changed)
                break;
        }
    });
    (void)padding;
    // The shade block of page 0.
    const Vec3 shade = settings.sky * settings.shade + settings.bounce * 0.5f;
    // A square of page 0 is set to one flat colour: shaded sky plus half the bounce.
    for (int y = charts.shadeY; y < charts.shadeY + charts.shadeSize; ++y)
        for (int x = charts.shadeX; x < charts.shadeX + charts.shadeSize; ++x)
            pages[0].At(x, y) = shade;
    std::vector<Bitmap> bitmaps;
    for (ColorImage& page : pages)
    {
        // Light-map texels store half the multiplier: 128 leaves the base as it is. Nothing in
        // a chart is fully black, so a black texel marks one outside every chart.
        for (int y = 0; y < pageSize; ++y)
            for (int x = 0; x < pageSize; ++x)
                page.At(x, y) = page.At(x, y) * 0.5f;
        Bitmap bitmap = page.ToBitmap(3);
        bitmaps.push_back(std::move(bitmap));
    }
    // After quantising, a chart texel that rounded to (0,0,0) is raised to (1,1,1), which keeps
    // black for texels outside every chart.
    for (const ChartPlacement& chart : charts.charts)
        for (int y = chart.y; y < chart.y + chart.height; ++y)
            for (int x = chart.x; x < chart.x + chart.width; ++x)
            {
                uint8_t* texel = bitmaps[size_t(chart.page)].At(x, y);
                if (texel[0] == 0 && texel[1] == 0 && texel[2] == 0)
                    texel[0] = texel[1] = texel[2] = 1;
            }
    return bitmaps;
}

}  // namespace varnholm::media
